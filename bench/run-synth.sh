#!/usr/bin/env bash
# The reference synth beside the peer (Pure Data, Debian's puredata): 64
# voices of band-limited saw -> low-pass biquad -> x ADSR, summed x 1/64,
# 60 s at 44.1 kHz offline. Builds synth_bench, which prints its seconds and
# instructions per voice-sample; renders the peer's patch (synth.pd) and
# times both sides in alternation (CPU seconds, medians, ratio); with
# valgrind, instructions per voice-sample from callgrind runs of 1 s and 3 s.
# A benchmark, not a test (tests/ renders one second of ours).
#   RUNS=n            timed pairs (default 3)
#   BENCH_SECONDS=s   length of the renders (default 60)
#   SKIP_PEER=1       our side only
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
LENGTH=${BENCH_SECONDS:-60}
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"
PATCH="$PWD/bench/synth.pd"

. bench/common.sh
build_targets synth_bench engine_bench
SYNTH_BENCH="$BUILD_DIR/bench/synth_bench"
ENGINE_BENCH="$BUILD_DIR/bench/engine_bench"

echo "== reference synth: 64 voices, $LENGTH s at 44100 Hz"
"$SYNTH_BENCH" "$OUT/synth-ours.wav" "$LENGTH"
if [ "$PEER" = 1 ]; then
    peer "$OUT/synth-peer-check.wav" 2
    "$ENGINE_BENCH" check "$OUT/synth-peer-check.wav" 2 || true
fi

if command -v valgrind >/dev/null; then
    # Without the processor's counter (virtual machines refuse it): two
    # lengths under callgrind, so start-up and compile cancel out.
    count() {   # count <tag> <seconds>: instructions of the whole run
        local f="$OUT/callgrind.synth.$1"
        valgrind --tool=callgrind --callgrind-out-file="$f" "$SYNTH_BENCH" "$OUT/cg-synth-$1.wav" "$2" >/dev/null 2>&1
        awk '/^(summary|totals):/ { print $2; exit }' "$f"
    }
    a=$(count 1 1)
    b=$(count 3 3)
    echo "== callgrind: $(awk "BEGIN { printf \"%.1f\", ($b - $a) / (64 * 2 * 44100) }") instructions per" \
        "voice-sample (runs of 1 s and 3 s; the difference; target 25 or fewer)"
fi

echo "== CPU seconds, $RUNS pairs in alternation"
: >"$OUT/synth-ours.times"
: >"$OUT/synth-peer.times"
for i in $(seq "$RUNS"); do
    a=$(cpu_seconds "$SYNTH_BENCH" "$OUT/synth-ours.wav" "$LENGTH")
    echo "$a" >>"$OUT/synth-ours.times"
    line="   run $i: engine $a s"
    if [ "$PEER" = 1 ]; then
        b=$(cpu_seconds peer "$OUT/synth-peer.wav" "$LENGTH")
        echo "$b" >>"$OUT/synth-peer.times"
        line="$line, Pure Data $b s"
    fi
    echo "$line"
done
OURS=$(median <"$OUT/synth-ours.times")
echo "   median: engine $OURS s"
if [ "$PEER" = 1 ]; then
    PEERS=$(median <"$OUT/synth-peer.times")
    echo "   median: Pure Data $PEERS s; Pure Data / engine = $(awk "BEGIN { printf \"%.2f\", $PEERS / $OURS }") (target: 3 or more)"
fi
