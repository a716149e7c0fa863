#!/usr/bin/env bash
# Variants of the reference synth's poly section timed inside the engine:
# lists the section (synth_bench --listing), makes each variant with
# bench/rig-section.py (GNU as, objcopy), renders with it in the section's
# place (synth_bench --replace-section), checks its file byte for byte against
# the built section's render and times it in alternation with the unmodified
# section ("base", the same pipeline), pinned to one processor. The section
# reaches the group table and the wave tables at absolute addresses, so every
# run is made without address randomisation (setarch -R) and each replaced
# run's own listing must equal the first one. A measuring aid, not a test.
#   bench/rig-section.sh <variant>...   e.g. bench/rig-section.sh pipeline every
#   RUNS=n            timed pairs (default 7)
#   BENCH_SECONDS=s   length of the renders (default 60)
#   SYNTH_BENCH=path  a synth_bench binary (default build/bench/synth_bench)
#   BENCH_CPU=n       the processor of the timed runs (common.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-7}
LENGTH=${BENCH_SECONDS:-60}
SYNTH_BENCH=${SYNTH_BENCH:-$BUILD_DIR/bench/synth_bench}
mkdir -p "$BUILD_DIR/bench-out/rig-section"
OUT="$(cd "$BUILD_DIR/bench-out/rig-section" && pwd)"
[ $# -gt 0 ] || { sed -n '2,16p' "$0"; exit 2; }
SKIP_PEER=1
PATCH=/dev/null
. bench/common.sh
[ -x "$SYNTH_BENCH" ] || build_targets synth_bench

fixed() { setarch "$(uname -m)" -R "$@"; }
fixed "$SYNTH_BENCH" --listing "$OUT/built.wav" "$LENGTH" >/dev/null
echo "rig-section: the section as built: $(stat -c %s "$OUT/built.wav.section.bin") bytes"

variant_bin() {    # variant_bin <variant>: assembles it to $OUT/<variant>.bin
    python3 bench/rig-section.py "$OUT/built.wav.section.bin" "$1" "$OUT/$1.s"
    as -o "$OUT/$1.o" "$OUT/$1.s"
    objcopy -O binary -j .text "$OUT/$1.o" "$OUT/$1.bin"
}
render() {  # render <variant> <file>: fails when the process was laid out otherwise
    fixed "$SYNTH_BENCH" --listing --replace-section "$OUT/$1.bin" "$2" "$LENGTH" >/dev/null
    cmp -s "$2.section.bin" "$OUT/built.wav.section.bin" ||
        { echo "rig-section: $1 ran in a process laid out otherwise" >&2; return 1; }
}
ours_variant() {    # ours_variant <variant>: a timed render with it
    fixed "$SYNTH_BENCH" --replace-section "$OUT/$1.bin" "$OUT/timed.wav" "$LENGTH" >/dev/null
}

variant_bin base
cmp "$OUT/base.bin" "$OUT/built.wav.section.bin" ||
    { echo "rig-section: base does not reassemble to the built bytes" >&2; exit 1; }
render base "$OUT/base.wav"
cmp "$OUT/base.wav" "$OUT/built.wav"
for v in "$@"; do
    variant_bin "$v"
    render "$v" "$OUT/$v.wav"
    if ! cmp -s "$OUT/$v.wav" "$OUT/built.wav"; then
        echo "rig-section: $v: its render differs from the built section's: not timed"
        continue
    fi
    time_pairs "$v" base "$(stat -c %s "$OUT/$v.bin")" "$OUT/$v.pairs" ours_variant
done
