#!/usr/bin/env bash
# Writes app/startup-order.txt, the run-time's start-up order: the functions
# a headless exported program runs and the data it touches from its start
# to the end of a 1 s offline render (the example "Sine 440", as
# bench/startup.sh measures it), gathered by the link at the front of the
# program's code, read-only data and relocated tables. Profiles the built
# run-time with valgrind (callgrind for the functions, lackey for the data);
# run it again when the start-up paths have changed much, then rebuild and
# measure with bench/startup.sh. Not part of the build: the list is checked
# in, and a stale one only costs memory (a valgrind run takes a minute).
#   RUNTIME=path      profile that run-time instead of building one (with
#                     BUILD_EXAMPLE=path, the exporter that goes with it)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"
command -v valgrind >/dev/null || { echo "startup-order: needs valgrind" >&2; exit 1; }

. bench/sine-export.sh

echo "== profiling $OURS_PROGRAM: functions (callgrind)"
"${OURS_ENV[@]}" valgrind --tool=callgrind --demangle=no --callgrind-out-file="$OUT/startup-order.callgrind" \
    "$OURS_PROGRAM" >/dev/null 2>&1
# The image's data from the start of .rodata to the end of .data.rel.ro, as
# lackey prints addresses (8 hex digits below 4 GB: the program is linked
# at a fixed address, so a string comparison orders them).
read -r FIRST LAST < <(bench/startup-order.py --data-range "$OURS_PROGRAM")
echo "== profiling $OURS_PROGRAM: data $FIRST-$LAST (lackey)"
"${OURS_ENV[@]}" valgrind --tool=lackey --trace-mem=yes --log-fd=3 "$OURS_PROGRAM" 3>&1 >/dev/null 2>/dev/null |
    awk -v first="$FIRST" -v last="$LAST" '
        $1 == "L" || $1 == "S" || $1 == "M" {
            split($2, a, ",")
            if (length(a[1]) == 8 && a[1] >= first && a[1] < last) seen[a[1]]++
        }
        END { for (k in seen) print k, seen[k] }' >"$OUT/startup-order.data"
bench/startup-order.py "$OURS_PROGRAM" "$OUT/startup-order.callgrind" "$OUT/startup-order.data" app/startup-order.txt
echo "   app/startup-order.txt: $(sed -n 's/^# \([0-9]* functions.*\)/\1/p' app/startup-order.txt)"
