#!/usr/bin/env bash
# Three stereo VST 2 effects in a schematic (Wave File -> DPF 3 Band EQ ->
# ZaMaximX2 -> DPF MVerb -> ASIO Out on the offline driver) beside the same
# chain of the three effects' LV2 builds, both hosted by the VST Plugin
# component. Checks that the two renders agree within float rounding (the
# same code in both builds), then times both in alternation, pinned: CPU
# seconds (user + system, whole processes), medians, VST 2 / LV2.
#   RUNS=n            timed pairs (default 5)
#   BENCH_SECONDS=s   length of the renders (default 60)
#   BENCH_BLOCK=n     the engine's block in frames (default 64)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
LENGTH=${BENCH_SECONDS:-60}
BLOCK=${BENCH_BLOCK:-64}
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
fi
cmake --build "$BUILD_DIR" --target lv2_chain_bench >/dev/null
BENCH="$BUILD_DIR/bench/lv2_chain_bench"

# Both sides are ours: common.sh only lends its timing.
SKIP_PEER=1
PATCH=""
. bench/common.sh

echo "== VST 2: $("$BENCH" uris vst2 | tr '\n' ' ')"
echo "== LV2:   $("$BENCH" uris vst2-lv2 | tr '\n' ' ')"
echo "== $LENGTH s at 44100 Hz, blocks of $BLOCK frames; load: $(uptime | sed 's/.*load/load/')"
"$BENCH" render "$OUT/vst2-chain-vst2.wav" "$LENGTH" "$BLOCK" vst2
"$BENCH" render "$OUT/vst2-chain-lv2.wav" "$LENGTH" "$BLOCK" vst2-lv2
"$BENCH" compare "$OUT/vst2-chain-vst2.wav" "$OUT/vst2-chain-lv2.wav" 0

echo "== CPU seconds, $RUNS pairs in alternation"
: >"$OUT/vst2-chain-vst2.times"
: >"$OUT/vst2-chain-lv2.times"
for i in $(seq "$RUNS"); do
    a=$(cpu_seconds "$BENCH" render "$OUT/vst2-chain-vst2.wav" "$LENGTH" "$BLOCK" vst2)
    b=$(cpu_seconds "$BENCH" render "$OUT/vst2-chain-lv2.wav" "$LENGTH" "$BLOCK" vst2-lv2)
    echo "$a" >>"$OUT/vst2-chain-vst2.times"
    echo "$b" >>"$OUT/vst2-chain-lv2.times"
    echo "   run $i: VST 2 $a s, LV2 $b s"
done
vst2=$(median <"$OUT/vst2-chain-vst2.times")
lv2=$(median <"$OUT/vst2-chain-lv2.times")
echo "== medians: VST 2 $vst2 s, LV2 $lv2 s, VST 2 / LV2 $(awk "BEGIN { printf \"%.2f\", $vst2 / $lv2 }"); load: $(uptime | sed 's/.*load/load/')"
"$BENCH" compare "$OUT/vst2-chain-vst2.wav" "$OUT/vst2-chain-lv2.wav" 0 >/dev/null
