#!/usr/bin/env bash
# Size and start-up of the exported example "Sine 440" (what ./run.sh
# makes), unpacked and packed. The export runs the packer (upx) it finds on
# the PATH on its copy of the run-time; here it is made twice: once with a
# stand-in packer that refuses (the program is kept unpacked, as after any
# packer failure) and once with the PATH as it is. Prints each program's
# size, the run-time's own size and the size of its separate debug file,
# then the start-up of each program (1 s into the offline driver's file, no
# display): CPU and wall seconds and peak resident memory, medians of RUNS
# pairs in alternation, pinned to one processor (BENCH_CPU, see common.sh).
# Without a packer on the PATH the packed figures cannot be measured, and
# the script says so. A benchmark, not a test: nothing in test.sh runs it.
#   RUNS=n            pairs (default 9)
#   RUNTIME=path      a run-time to measure instead of building one (with
#                     BUILD_EXAMPLE=path, the exporter that goes with it)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-9}
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"
SKIP_PEER=1
PATCH="$PWD/bench/sine.pd"
. bench/common.sh
need_gnu_time

# The run-time, its exporter, and the settings of the runs (1 s offline).
. bench/sine-export.sh
megabytes() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB (%d bytes)", b / 1e6, b }'; }

REFUSING="$OUT/refusing-packer"
mkdir -p "$REFUSING"
printf '#!/bin/sh\necho "upx: refused by the benchmark" >&2\nexit 1\n' >"$REFUSING/upx"
chmod +x "$REFUSING/upx"
UNPACKED="$OUT/export-unpacked"
PACKED="$OUT/export-packed"
PATH="$REFUSING:$PATH" "$BUILD_EXAMPLE" --runtime "$RUNTIME" --driver Offline --out "$UNPACKED" >/dev/null 2>&1
PACKER=$(command -v upx || command -v upx-ucl || true)
echo "== the exported example, $(uptime | sed 's/.*load/load/')"
echo "   run-time:        $(megabytes "$RUNTIME")"
[ -f "$RUNTIME.debug" ] && echo "   its debug file:  $(megabytes "$RUNTIME.debug") (beside it, not copied)"
echo "   unpacked export: $(megabytes "$UNPACKED")"
if [ -n "$PACKER" ]; then
    "$BUILD_EXAMPLE" --runtime "$RUNTIME" --driver Offline --out "$PACKED" >/dev/null
    echo "   packed export:   $(megabytes "$PACKED") ($PACKER)"
else
    echo "   packed export:   not measured: no packer (upx or upx-ucl) is on the PATH"
fi

measure() {     # measure <tag> <command...>: one pinned run; appends "cpu wall kb" to $OUT/export-<tag>.times
    local t="$OUT/export-$1.time"
    rm -f "$OURS_WAV"
    ( pinned /usr/bin/time -o "$t" -f '%U %S %e %M' "${@:2}" >/dev/null 2>&1 ) || {
        echo "bench: $1 failed" >&2
        return 1
    }
    [ "$(stat -c %s "$OURS_WAV" 2>/dev/null || echo 0)" -ge $((44100 * 8)) ] || {
        echo "bench: $1 wrote less than 1 s of sound" >&2
        return 1
    }
    awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$t" >>"$OUT/export-$1.times"
}
column() { awk -v n="$1" '{ print $n }' "$2" | median; }

TAGS=(unpacked)
[ -n "$PACKER" ] && TAGS+=(packed)
echo "== start-up: 1 s of a 440 Hz sine into a wave file, $RUNS rounds in alternation"
for tag in "${TAGS[@]}"; do : >"$OUT/export-$tag.times"; done
for i in $(seq "$RUNS"); do
    line="   run $i:"
    for tag in "${TAGS[@]}"; do
        program="$OUT/export-$tag"
        measure "$tag" "${OURS_ENV[@]}" "$program"
        line="$line $tag $(tail -1 "$OUT/export-$tag.times")"
    done
    echo "$line (CPU s, wall s, peak KB)"
done
for tag in "${TAGS[@]}"; do
    echo "   median: $tag $(column 1 "$OUT/export-$tag.times") s CPU, $(column 2 "$OUT/export-$tag.times") s wall," \
        "$(column 3 "$OUT/export-$tag.times") KB"
done
