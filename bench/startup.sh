#!/usr/bin/env bash
# Start-up of a headless exported program beside the peer (Pure Data in
# batch mode): the example "Sine 440" (what ./run.sh makes) rendering 1 s
# into the offline driver's file without a display, against the peer's
# smallest equivalent (bench/sine.pd: a 440 Hz sine written for 1 s to a
# 32-bit wave file, then quit). CPU seconds (user + system), wall seconds and
# peak resident memory of each whole process, medians of RUNS pairs run in
# alternation, both pinned to one processor (BENCH_CPU, see common.sh). Our
# wall time is also given without the view's 200 ms load timer, which the
# run-time keeps as the application shell's start-up order has it. A
# benchmark, not a test: nothing in test.sh runs it.
#   RUNS=n            pairs (default 9)
#   RUNTIME=path      a run-time to measure instead of building one (with
#                     BUILD_EXAMPLE=path, the exporter that goes with it)
#   SKIP_PEER=1       our side only
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-9}
LOAD_TIMER=0.2
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"
PATCH="$PWD/bench/sine.pd"

. bench/common.sh
need_gnu_time

# Our side: the example exported from this run-time, its own settings (the
# offline driver's file and 1 s), no display.
. bench/sine-export.sh
PEER_WAV="$OUT/startup-peer.wav"
# Milliseconds: the patch stops the file after that much logical time.
PEER_SINE=("${PEER_COMMAND[@]}" -send "bench-run $PEER_WAV 1000")
measure() {     # measure <tag> <command...>: one pinned run; appends "cpu wall kb" to $OUT/startup-<tag>.times
    local t="$OUT/startup-$1.time"
    ( pinned /usr/bin/time -o "$t" -f '%U %S %e %M' "${@:2}" >/dev/null 2>&1 ) || {
        echo "bench: $1 failed" >&2
        return 1
    }
    awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$t" >>"$OUT/startup-$1.times"
}
column() {      # column <n> <file>: the median of that column
    awk -v n="$1" '{ print $n }' "$2" | median
}
check_file() {  # check_file <file> <bytes at least>
    local size
    size=$(stat -c %s "$1" 2>/dev/null || echo 0)
    if [ "$size" -lt "$2" ]; then
        echo "bench: $1 holds $size bytes, fewer than 1 s of stereo 32-bit frames" >&2
        exit 1
    fi
}

echo "== start-up: 1 s of a 440 Hz sine into a wave file, $RUNS pairs in alternation"
for f in ours peer; do : >"$OUT/startup-$f.times"; done
for i in $(seq "$RUNS"); do
    rm -f "$OURS_WAV" "$PEER_WAV"
    measure ours "${OURS_COMMAND[@]}"
    check_file "$OURS_WAV" $((44100 * 8))
    line="   run $i: engine $(tail -1 "$OUT/startup-ours.times")"
    if [ "$PEER" = 1 ]; then
        measure peer "${PEER_SINE[@]}"
        check_file "$PEER_WAV" $((44100 * 8))
        line="$line, Pure Data $(tail -1 "$OUT/startup-peer.times")"
    fi
    echo "$line (CPU s, wall s, peak KB)"
done
OURS_CPU=$(column 1 "$OUT/startup-ours.times")
OURS_WALL=$(column 2 "$OUT/startup-ours.times")
OURS_KB=$(column 3 "$OUT/startup-ours.times")
echo "   median: engine $OURS_CPU s CPU, $OURS_WALL s wall" \
    "($(awk "BEGIN { printf \"%.3f\", $OURS_WALL - $LOAD_TIMER }") s without the 200 ms load timer), $OURS_KB KB"
if [ "$PEER" = 1 ]; then
    echo "   median: Pure Data $(column 1 "$OUT/startup-peer.times") s CPU," \
        "$(column 2 "$OUT/startup-peer.times") s wall, $(column 3 "$OUT/startup-peer.times") KB"
fi
