#!/usr/bin/env bash
# Three stereo LV2 effects in a schematic (Wave File -> mda Overdrive ->
# mda Delay -> swh DJ EQ -> ASIO Out on the offline driver) beside Debian's
# lv2apply running the same plug-ins one after the other on the same
# samples. Checks that the renders agree within float rounding once our
# output is taken three blocks earlier (each plug-in hears its input one
# block late), then times both sides in alternation, pinned: CPU seconds
# (user + system, whole processes; lv2apply's three runs summed), medians,
# ours / lv2apply's (the target is 1.1 or less).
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
command -v lv2apply >/dev/null || { echo "bench: lv2apply is missing (Debian's lilv-utils)" >&2; exit 1; }

# The peer here is lv2apply, not Pure Data: common.sh only lends its timing.
SKIP_PEER=1
PATCH=""
. bench/common.sh

mapfile -t URIS < <("$BENCH" uris)
lv2apply_chain() {  # lv2apply_chain <out.wav>: the plug-ins in turn, each on the last one's output
    local from="$OUT/lv2-chain-in.wav" i=0
    for uri in "${URIS[@]}"; do
        i=$((i + 1))
        lv2apply -i "$from" -o "$OUT/lv2-chain-step$i.wav" "$uri" >/dev/null
        from="$OUT/lv2-chain-step$i.wav"
    done
    mv "$from" "$1"
}

echo "== ${#URIS[@]} plug-ins in a chain: $LENGTH s at 44100 Hz, blocks of $BLOCK frames"
"$BENCH" input "$OUT/lv2-chain-in.wav" "$LENGTH"
"$BENCH" render "$OUT/lv2-chain-ours.wav" "$LENGTH" "$BLOCK"
lv2apply_chain "$OUT/lv2-chain-lv2apply.wav"
"$BENCH" compare "$OUT/lv2-chain-ours.wav" "$OUT/lv2-chain-lv2apply.wav" $((${#URIS[@]} * BLOCK))

echo "== CPU seconds, $RUNS pairs in alternation"
: >"$OUT/lv2-chain-ours.times"
: >"$OUT/lv2-chain-lv2apply.times"
for i in $(seq "$RUNS"); do
    a=$(cpu_seconds "$BENCH" render "$OUT/lv2-chain-ours.wav" "$LENGTH" "$BLOCK")
    b=$(cpu_seconds lv2apply_chain "$OUT/lv2-chain-lv2apply.wav")
    echo "$a" >>"$OUT/lv2-chain-ours.times"
    echo "$b" >>"$OUT/lv2-chain-lv2apply.times"
    echo "   run $i: ours $a s, lv2apply $b s"
done
ours=$(median <"$OUT/lv2-chain-ours.times")
theirs=$(median <"$OUT/lv2-chain-lv2apply.times")
echo "== medians: ours $ours s, lv2apply $theirs s, ours / lv2apply $(awk "BEGIN { printf \"%.2f\", $ours / $theirs }")" \
    "(target 1.1 or less)"
# The last timed renders agree as the first did.
"$BENCH" compare "$OUT/lv2-chain-ours.wav" "$OUT/lv2-chain-lv2apply.wav" $((${#URIS[@]} * BLOCK)) >/dev/null
