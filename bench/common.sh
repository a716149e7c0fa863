# Shared by run.sh, run-synth.sh and run-dpw.sh (sourced after PATCH, OUT and
# BUILD_DIR are set): builds bench targets, installs the peer (Debian's
# puredata) unless SKIP_PEER=1 and defines the peer's render, CPU-time
# measurement, median and callgrind counts. Sets PEER to 1 or 0.

build_targets() {   # build_targets <target...>: configures $BUILD_DIR when needed, builds them
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
    fi
    cmake --build "$BUILD_DIR" --target "$@" >/dev/null
}

PEER=1
[ "${SKIP_PEER:-0}" = 1 ] && PEER=0
if [ "$PEER" = 1 ] && ! command -v pd >/dev/null; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "bench: installing puredata"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends puredata >/dev/null
fi

# -nrt: as root the peer otherwise takes real-time priority, and its main
# thread, never blocking in batch mode, then starves the thread that opens and
# writes its file whenever both share one processor (every pinned run): the
# render ran and no file was written. Both sides now run at normal priority.
PEER_COMMAND=(pd -nrt -batch -nogui -noaudio -nomidi -stderr -open "$PATCH")
peer() {    # peer <file> <seconds>: the peer renders $PATCH into <file>
    # Milliseconds through awk: a start-up run lasts a fraction of a second.
    "${PEER_COMMAND[@]}" -send "bench-run $1 $(awk "BEGIN { printf \"%d\", $2 * 1000 + 0.5 }")" >/dev/null 2>&1
}
# Timed runs are pinned to one processor, BENCH_CPU (by default the last one
# this script may use; BENCH_CPU=any leaves placement to the scheduler). On a
# shared or virtual machine the processors differ in speed, and which ones are
# slow changes over minutes: unpinned, one binary's runs fell into two groups
# about 1.5 times apart, and which group a run landed in decided a ratio.
# Pinned, both sides of a pair run on the same processor.
if [ -z "${BENCH_CPU:-}" ]; then
    BENCH_CPU=$(taskset -cp $$ 2>/dev/null | sed 's/.*: //' | tr ',' '\n' | tail -1 | sed 's/.*-//')
fi
[ -n "$BENCH_CPU" ] && ! command -v taskset >/dev/null && BENCH_CPU=any
[ -n "$BENCH_CPU" ] || BENCH_CPU=any
if [ "$BENCH_CPU" != any ]; then
    if ! taskset -c "$BENCH_CPU" true 2>/dev/null; then
        echo "bench: cannot run on processor $BENCH_CPU (BENCH_CPU); BENCH_CPU=any leaves placement to the scheduler" >&2
        exit 1
    fi
    echo "bench: timed runs pinned to processor $BENCH_CPU (BENCH_CPU)"
fi
pinned() {  # pinned <command...>: runs the command (a function too) on BENCH_CPU
    if [ "$BENCH_CPU" != any ]; then
        taskset -cp "$BENCH_CPU" "$BASHPID" >/dev/null || return 1
    fi
    "$@"
}
cpu_seconds() {  # cpu_seconds <command...>: user + system CPU seconds of the command, pinned
    local TIMEFORMAT='%U %S'
    local t
    t=$( { time ( pinned "$@" >/dev/null 2>&1 ); } 2>&1 )
    awk '{ printf "%.3f", $1 + $2 }' <<<"$t"
}
need_gnu_time() {   # installs Debian's time (/usr/bin/time, for peak memory) when missing
    [ -x /usr/bin/time ] && return 0
    local SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "bench: installing time (for peak memory)"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends time >/dev/null
}
# A variant against base, timed in alternation: both medians, the median of
# the per-pair ratios and how many pairs were faster.
time_pairs() {    # time_pairs <variant> <base> <bytes> <pairs file> <command...>: RUNS pairs of "<command> <variant or base>"
    local v=$1 base=$2 bytes=$3 file=$4 b n i
    shift 4
    : >"$file"
    for ((i = 0; i < RUNS; i++)); do
        b=$(cpu_seconds "$@" "$base")
        n=$(cpu_seconds "$@" "$v")
        echo "$b $n" >>"$file"
    done
    awk -v v="$v" -v bytes="$bytes" '
        { b[NR] = $1; n[NR] = $2; r[NR] = $2 / $1; if ($2 < $1) faster++ }
        function med(a, k, i, j, t) {
            for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
        END { printf "%-24s %5d bytes  base %.3f s  variant %.3f s  median ratio %.3f  %d of %d pairs faster\n",
              v, bytes, med(b, NR), med(n, NR), med(r, NR), faster + 0, NR }' "$file"
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Instructions with callgrind (valgrind). Every thread of the process counts;
# the stored profile keeps the functions' inclusive counts for `inclusive`.
instructions() {    # instructions <tag> <command...>: instructions of the whole run
    local f="$OUT/callgrind.$1"
    valgrind --tool=callgrind --callgrind-out-file="$f" "${@:2}" >/dev/null 2>&1
    awk '/^(summary|totals):/ { print $2; exit }' "$f"
}
inclusive() {   # inclusive <tag> <function>: the function's inclusive count in that run
    # Lines read "<count> (<share>)  <file>:<function> [<object>]"; the whole
    # name is matched, so dsp_tick is not get_sys_time_per_dsp_tick.
    callgrind_annotate --inclusive=yes "$OUT/callgrind.$1" 2>/dev/null |
        awk -v f=":$2" '!found && (index($0, f " ") || substr($0, length($0) - length(f) + 1) == f) {
            gsub(",", "", $1); print $1; found = 1 }'
}
