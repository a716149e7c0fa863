#!/usr/bin/env bash
# The engine's speed beside the peer (Pure Data, Debian's puredata): builds
# engine_bench, installs the peer when it is missing, checks both sides'
# renders of the 64-voice sawtooth bank, times them in alternation (CPU
# seconds, medians; a short render taken off each leaves the render alone)
# and, with valgrind, counts instructions per voice-sample and per CPU
# second on both sides and the empty schematic's instructions per block; then
# the load and compile figures. A benchmark, not a test: nothing in test.sh
# runs it.
#   RUNS=n            timed pairs (default 5)
#   BENCH_SECONDS=s   length of the timed renders (default 60)
#   ENGINE_BENCH=path an engine_bench binary to measure instead of building one
#   SKIP_PEER=1       our side only (no install, no ratios)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
LENGTH=${BENCH_SECONDS:-60}
# The short render taken off the timed one. Not 10 ms: the peer's file writer
# fails on a file stopped that soon after it opened ("Bad file descriptor").
SHORT=0.1
# Absolute: the peer resolves a relative file name against its patch's folder.
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"
PATCH="$PWD/bench/bank.pd"
VOICES=64
RATE=44100

if [ -z "${ENGINE_BENCH:-}" ]; then
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
    fi
    cmake --build "$BUILD_DIR" --target engine_bench >/dev/null
    ENGINE_BENCH="$BUILD_DIR/bench/engine_bench"
fi

. bench/common.sh

ours() {    # ours <file> <seconds>
    "$ENGINE_BENCH" bank "$1" "$2" 64 >/dev/null
}

echo "== checks (2 s renders)"
ours "$OUT/ours-check.wav" 2
"$ENGINE_BENCH" check "$OUT/ours-check.wav" 2
if [ "$PEER" = 1 ]; then
    peer "$OUT/peer-check.wav" 2
    "$ENGINE_BENCH" check "$OUT/peer-check.wav" 2
fi

echo "== bank: $VOICES voices, $LENGTH s at $RATE Hz, CPU seconds, $RUNS pairs in alternation"
echo "   (the machine is shared: CPU time is noisy, instruction counts below are not;"
echo "   each side also renders $SHORT s, mostly its start-up: taken off, it leaves the render alone)"
for f in ours peer ours-start peer-start ours-render peer-render; do : >"$OUT/$f.times"; done
rm -f "$OUT/ours.wav" "$OUT/peer.wav"
timed() {   # timed <side> <render command>: one run of each length; prints both
    local whole start
    whole=$(cpu_seconds "$2" "$OUT/$1.wav" "$LENGTH")
    start=$(cpu_seconds "$2" "$OUT/$1-start.wav" "$SHORT")
    echo "$whole" >>"$OUT/$1.times"
    echo "$start" >>"$OUT/$1-start.times"
    awk "BEGIN { printf \"%.3f\n\", $whole - $start }" >>"$OUT/$1-render.times"
    echo "$whole s (start-up $start s)"
}
for i in $(seq "$RUNS"); do
    line="   run $i: engine $(timed ours ours)"
    [ "$PEER" = 1 ] && line="$line, Pure Data $(timed peer peer)"
    echo "$line"
done
# A timed run counts only if it wrote its whole file (a pinned peer at
# real-time priority once rendered without writing anything).
"$ENGINE_BENCH" check "$OUT/ours.wav" "$LENGTH" | sed 's/^/   last timed render: /'
[ "$PEER" = 1 ] && "$ENGINE_BENCH" check "$OUT/peer.wav" "$LENGTH" | sed 's/^/   last timed render: /'
OURS=$(median <"$OUT/ours.times")
OURS_RENDER=$(median <"$OUT/ours-render.times")
echo "   median: engine $OURS s"
if [ "$PEER" = 1 ]; then
    PEERS=$(median <"$OUT/peer.times")
    PEER_RENDER=$(median <"$OUT/peer-render.times")
    echo "   median: Pure Data $PEERS s; engine / Pure Data = $(awk "BEGIN { printf \"%.2f\", $OURS / $PEERS }")"
    echo "   the render alone (each $LENGTH s run less its $SHORT s run, median): engine $OURS_RENDER s," \
        "Pure Data $PEER_RENDER s; engine / Pure Data = $(awk "BEGIN { printf \"%.2f\", $OURS_RENDER / $PEER_RENDER }")"
fi

if command -v valgrind >/dev/null; then
    # Two lengths, so that start-up and table building cancel out; the same
    # difference over the native CPU time of the render alone (the timed run
    # less the short one) gives instructions per CPU second of the work both
    # sides repeat per sample. The whole-process figure beside it weighs in
    # start-up, whose loader and page faults run far fewer instructions a
    # second than any render.
    rates() {   # rates <name> <tag> <block function> <1 s count> <3 s count> <whole CPU> <render CPU>
        local per=$(( ($5 - $4) / 2 ))
        local in1 in3
        in1=$(inclusive "$2.1" "$3")
        in3=$(inclusive "$2.3" "$3")
        echo "   $1: $(awk "BEGIN { printf \"%.1f M and %.1f M\", $4 / 1e6, $5 / 1e6 }") instructions in the" \
            "1 s and 3 s runs; $(awk "BEGIN { printf \"%.2f\", $per / ($VOICES * $RATE) }") per voice-sample," \
            "$(awk "BEGIN { printf \"%.1f\", 100 * (${in3:-0} - ${in1:-0}) / ($5 - $4) }") % of them inside $3"
        # Short or noisy runs can leave no time for the render alone.
        RENDER_IPS=$(awk "BEGIN { if ($7 > 0) printf \"%.2f\", $per * ($LENGTH - $SHORT) / $7 / 1e9; else print \"n/a\" }")
        WHOLE_IPS=$(awk "BEGIN { printf \"%.2f\", ($4 + $per * ($LENGTH - 1)) / $6 / 1e9 }")
        echo "   $1: $RENDER_IPS G instructions per CPU second in the render alone;" \
            "$WHOLE_IPS G in the whole process"
    }
    echo "== instructions (callgrind, runs of 1 s and 3 s; the difference per voice-sample)"
    a=$(instructions ours.1 "$ENGINE_BENCH" bank "$OUT/cg-ours-1.wav" 1 64)
    b=$(instructions ours.3 "$ENGINE_BENCH" bank "$OUT/cg-ours-3.wav" 3 64)
    rates engine ours "CAsioDriverHost::RunBlock(int)" "$a" "$b" "$OURS" "$OURS_RENDER"
    OURS_IPS=$RENDER_IPS
    OURS_WHOLE_IPS=$WHOLE_IPS
    # What a render of no length would take: loader, tables, building.
    echo "   engine start-up: $(awk "BEGIN { printf \"%.1f\", ($a - ($b - $a) / 2) / 1e6 }") M instructions"
    if [ "$PEER" = 1 ]; then
        a=$(instructions peer.1 "${PEER_COMMAND[@]}" -send "bench-run $OUT/cg-peer-1.wav 1000")
        b=$(instructions peer.3 "${PEER_COMMAND[@]}" -send "bench-run $OUT/cg-peer-3.wav 3000")
        rates "Pure Data" peer dsp_tick "$a" "$b" "$PEERS" "$PEER_RENDER"
        ratio="n/a"
        [ "$RENDER_IPS" != n/a ] && [ "$OURS_IPS" != n/a ] && ratio=$(awk "BEGIN { printf \"%.2f\", $RENDER_IPS / $OURS_IPS }")
        echo "   Pure Data / engine instructions per CPU second: $ratio" \
            "in the render alone (target 1.5 or less); $(awk "BEGIN { printf \"%.2f\", $WHOLE_IPS / $OURS_WHOLE_IPS }")" \
            "whole process"
    fi
    a=$(instructions empty.1 "$ENGINE_BENCH" empty "$OUT/cg-empty-1.wav" 1 64)
    b=$(instructions empty.3 "$ENGINE_BENCH" empty "$OUT/cg-empty-3.wav" 3 64)
    # The engine's share: what the driver host's block call costs inclusive
    # (locks, the engine's block); the rest is the driver's own work.
    engine=$(inclusive empty.3 "CAsioDriverHost::RunBlock(int)")
    echo "   empty schematic: $(awk "BEGIN { printf \"%.0f\", ($b - $a) / (2 * $RATE / 64) }") instructions per" \
        "64-frame block in all; the engine's share $(awk "BEGIN { printf \"%.0f\", ${engine:-0} / (3 * $RATE / 64) }")"
else
    echo "== instructions: valgrind is not installed (apt-get install valgrind)"
fi

echo "== start-up: CPU seconds of a 10 ms bank render (median of $RUNS)"
: >"$OUT/start.times"
for i in $(seq "$RUNS"); do
    cpu_seconds "$ENGINE_BENCH" bank "$OUT/start.wav" 0.01 64 >>"$OUT/start.times"
    echo >>"$OUT/start.times"
done
echo "   $(median <"$OUT/start.times") s"

echo "== empty schematic: CPU seconds for $LENGTH s (median of $RUNS)"
: >"$OUT/empty.times"
for i in $(seq "$RUNS"); do
    cpu_seconds "$ENGINE_BENCH" empty "$OUT/empty.wav" "$LENGTH" 64 >>"$OUT/empty.times"
    echo >>"$OUT/empty.times"
done
echo "   $(median <"$OUT/empty.times") s"

echo "== load and compile (CPU time inside the program, median of 5)"
for n in 125000 250000 500000; do "$ENGINE_BENCH" load "$n" 5; done
for n in 2500 5000 10000; do "$ENGINE_BENCH" compile "$n" 5; done
