#!/usr/bin/env bash
# How long CI's ./test.sh takes on two processors from a fresh clone, the
# compiler cache off: clones this checkout's last commit into
# build/ci-time/clone, then times its ./setup.sh (the build) and its
# ./test.sh (set-up again, nothing left to build, then every test), both
# held to the processors in CPUS (default 0,1) with JOBS=2. Prints the
# wall time and the processor time (user + system) of each and the load
# average beside them (on a shared machine the wall time grows with it).
#   bench/ci-time.sh            CPUS=2,3 bench/ci-time.sh
set -euo pipefail
cd "$(dirname "$0")/.."
CPUS=${CPUS:-0,1}
OUT=$PWD/build/ci-time
rm -rf "$OUT"
mkdir -p "$OUT"
git clone -q --no-local . "$OUT/clone"
command -v /usr/bin/time >/dev/null || { echo "ci-time: /usr/bin/time is missing (apt-get install time)"; exit 1; }

# What CI has: no compiler cache, nothing of this shell's build settings.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER BUILD_DIR SANITIZE FUZZ
export CCACHE_DISABLE=1 JOBS=2

phase()
{
    local name=$1
    shift
    echo "ci-time: $name, load $(cut -d' ' -f1-3 /proc/loadavg)"
    local status=0
    /usr/bin/time -f "%e %U %S" -o "$OUT/$name.time" taskset -c "$CPUS" "$@" >"$OUT/$name.log" 2>&1 || status=$?
    read -r wall user sys <"$OUT/$name.time"
    awk -v name="$name" -v status="$status" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v wall="$wall" -v user="$user" -v sys="$sys" \
        'BEGIN { printf "ci-time: %s %s: %.1f min wall, %.1f min of processor time (load after: %s)\n",
                 name, status == 0 ? "passed" : "FAILED (" status ")", wall / 60, (user + sys) / 60, load }'
}

phase build "$OUT/clone/setup.sh"
phase test "$OUT/clone/test.sh"
echo "ci-time: logs in $OUT"
