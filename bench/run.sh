#!/usr/bin/env bash
# The engine's speed beside the peer (Pure Data, Debian's puredata): builds
# engine_bench, installs the peer when it is missing, checks both sides'
# renders of the 64-voice sawtooth bank, times them in alternation (CPU
# seconds, medians) and, with valgrind, counts instructions per voice-sample
# and the empty schematic's instructions per block; then the load and
# compile figures. A benchmark, not a test: nothing in test.sh runs it.
#   RUNS=n            timed pairs (default 5)
#   BENCH_SECONDS=s   length of the timed renders (default 60)
#   ENGINE_BENCH=path an engine_bench binary to measure instead of building one
#   SKIP_PEER=1       our side only (no install, no ratios)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
LENGTH=${BENCH_SECONDS:-60}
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
echo "   (the machine is shared: CPU time is noisy, instruction counts below are not)"
: >"$OUT/ours.times"
: >"$OUT/peer.times"
for i in $(seq "$RUNS"); do
    a=$(cpu_seconds ours "$OUT/ours.wav" "$LENGTH")
    echo "$a" >>"$OUT/ours.times"
    line="   run $i: engine $a s"
    if [ "$PEER" = 1 ]; then
        b=$(cpu_seconds peer "$OUT/peer.wav" "$LENGTH")
        echo "$b" >>"$OUT/peer.times"
        line="$line, Pure Data $b s"
    fi
    echo "$line"
done
OURS=$(median <"$OUT/ours.times")
echo "   median: engine $OURS s"
if [ "$PEER" = 1 ]; then
    PEERS=$(median <"$OUT/peer.times")
    echo "   median: Pure Data $PEERS s; engine / Pure Data = $(awk "BEGIN { printf \"%.2f\", $OURS / $PEERS }")"
fi

if command -v valgrind >/dev/null; then
    # Two lengths, so that start-up and table building cancel out.
    count() {   # count <tag> <command...>: instructions of the whole run
        local f="$OUT/callgrind.$1"
        valgrind --tool=callgrind --callgrind-out-file="$f" "${@:2}" >/dev/null 2>&1
        awk '/^(summary|totals):/ { print $2; exit }' "$f"
    }
    echo "== instructions (callgrind, runs of 1 s and 3 s; the difference per voice-sample)"
    a=$(count ours.1 "$ENGINE_BENCH" bank "$OUT/cg-ours-1.wav" 1 64)
    b=$(count ours.3 "$ENGINE_BENCH" bank "$OUT/cg-ours-3.wav" 3 64)
    IPV=$(awk "BEGIN { printf \"%.1f\", ($b - $a) / ($VOICES * 2 * $RATE) }")
    IPS=$(awk "BEGIN { printf \"%.2f\", $IPV * $VOICES * $LENGTH * $RATE / $OURS / 1e9 }")
    echo "   engine: $IPV instructions per voice-sample; $IPS G instructions per CPU second"
    # What a render of no length would take: loader, tables, building.
    echo "   engine start-up: $(awk "BEGIN { printf \"%.1f\", ($a - ($b - $a) / 2) / 1e6 }") M instructions"
    if [ "$PEER" = 1 ]; then
        a=$(count peer.1 pd -batch -nogui -noaudio -nomidi -stderr -open "$PATCH" -send "bench-run $OUT/cg-peer-1.wav 1000")
        b=$(count peer.3 pd -batch -nogui -noaudio -nomidi -stderr -open "$PATCH" -send "bench-run $OUT/cg-peer-3.wav 3000")
        PIPV=$(awk "BEGIN { printf \"%.1f\", ($b - $a) / ($VOICES * 2 * $RATE) }")
        PIPS=$(awk "BEGIN { printf \"%.2f\", $PIPV * $VOICES * $LENGTH * $RATE / $PEERS / 1e9 }")
        echo "   Pure Data: $PIPV instructions per voice-sample; $PIPS G instructions per CPU second"
        echo "   Pure Data / engine instructions per second = $(awk "BEGIN { printf \"%.2f\", $PIPS / $IPS }")"
    fi
    a=$(count empty.1 "$ENGINE_BENCH" empty "$OUT/cg-empty-1.wav" 1 64)
    b=$(count empty.3 "$ENGINE_BENCH" empty "$OUT/cg-empty-3.wav" 3 64)
    # The engine's share: what the driver host's block call costs inclusive
    # (locks, the engine's block); the rest is the driver's own work.
    engine=$(callgrind_annotate --inclusive=yes "$OUT/callgrind.empty.3" 2>/dev/null |
        awk '!found && /CAsioDriverHost::RunBlock\(int\)/ { gsub(",", "", $1); print $1; found = 1 }')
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
