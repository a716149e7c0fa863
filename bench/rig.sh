#!/usr/bin/env bash
# Schedules of the bank's per-sample program timed inside the engine: lists
# it unscheduled (engine_bench --ahead 0 --listing), makes each variant with bench/rig.py
# (GNU as, objcopy), renders it in the engine's own buffer (engine_bench
# --replace-code: same process, same addresses), checks its file byte for
# byte against the program as built, and times it in alternation with the
# unmodified program ("base", the same pipeline), pinned to one processor.
# A measuring aid, not a test: nothing in test.sh runs it.
#   bench/rig.sh <variant>...     e.g. bench/rig.sh pairs nostores
#   RUNS=n            timed pairs (default 7)
#   BENCH_SECONDS=s   length of the renders (default 60)
#   ENGINE_BENCH=path an engine_bench binary (default build/bench/engine_bench)
#   BENCH_CPU=n       the processor of the timed runs (common.sh)
#   RIG_BASE=variant  time against this variant and compare renders with its
#                     render, not the built program's (for diagnostics that
#                     change the output, e.g. RIG_BASE=onerow ... ahead2+onerow)
#   RIG_UNCHECKED=1   time a variant whose render differs too, saying so (for
#                     diagnostics against base, e.g. splitsum)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-7}
LENGTH=${BENCH_SECONDS:-60}
ENGINE_BENCH=${ENGINE_BENCH:-$BUILD_DIR/bench/engine_bench}
mkdir -p "$BUILD_DIR/bench-out/rig"
OUT="$(cd "$BUILD_DIR/bench-out/rig" && pwd)"
[ $# -gt 0 ] || { sed -n '2,18p' "$0"; exit 2; }
BASE=${RIG_BASE:-base}
SKIP_PEER=1
PATCH=/dev/null
. bench/common.sh

# The program as built without the engine's own scheduling of table reads
# (the variants are schedules of it), its address and the render every
# variant must match.
listing=$("$ENGINE_BENCH" --ahead 0 --listing bank "$OUT/built.wav" "$LENGTH")
address=$(sed -n 's/^machine code: .* at \(0x[0-9a-f]*\))$/\1/p' <<<"$listing")
[ -n "$address" ] || { echo "rig: no machine code in the listing" >&2; exit 1; }
echo "rig: the per-sample program at $address ($(stat -c %s "$OUT/built.wav.main.bin") bytes)"

variant_bin() {    # variant_bin <variant>: assembles it to $OUT/<variant>.bin
    python3 bench/rig.py "$OUT/built.wav.main.bin" "$address" "$1" "$OUT/$1.s"
    as -o "$OUT/$1.o" "$OUT/$1.s"
    objcopy -O binary -j .text "$OUT/$1.o" "$OUT/$1.bin"
}
# Each process maps the program elsewhere, at the same offset in its page;
# the code's only jumps are relative and it reaches its data through EDI, so
# an edited copy runs wherever the program lies (the page offset keeps its
# alignment to cache lines the same).
page_offset() { printf '%03x' $(($1 & 0xfff)); }
render() {  # render <variant> <file>: fails when the code lay at another page offset
    local said at
    said=$("$ENGINE_BENCH" --replace-code "$OUT/$1.bin" bank "$2" "$LENGTH")
    at=$(sed -n 's/^replaced the per-sample program ([0-9]* bytes at \(0x[0-9a-f]*\),.*/\1/p' <<<"$said")
    [ -n "$at" ] && [ "$(page_offset "$at")" = "$(page_offset "$address")" ] ||
        { echo "rig: $1 ran at ${at:-no address}, not at $address's page offset" >&2; return 1; }
}

variant_bin base
cmp "$OUT/base.bin" "$OUT/built.wav.main.bin" || { echo "rig: base does not reassemble to the built bytes" >&2; exit 1; }
render base "$OUT/base.wav"
cmp "$OUT/base.wav" "$OUT/built.wav"
reference="$OUT/built.wav"
if [ "$BASE" != base ]; then
    variant_bin "$BASE"
    render "$BASE" "$OUT/$BASE.wav"
    reference="$OUT/$BASE.wav"
    echo "rig: timed against $BASE; renders compared with its render, not the built program's"
fi
ours_variant() {    # ours_variant <variant>: a timed render with it
    "$ENGINE_BENCH" --replace-code "$OUT/$1.bin" bank /dev/null "$LENGTH" >/dev/null
}
for v in "$@"; do
    variant_bin "$v"
    render "$v" "$OUT/$v.wav"
    if ! cmp -s "$OUT/$v.wav" "$reference"; then
        if [ "${RIG_UNCHECKED:-0}" != 1 ]; then
            echo "rig: $v: its render differs from $(basename "$reference")'s: not timed"
            continue
        fi
        echo "rig: $v: its render differs from $(basename "$reference")'s: timed anyway (RIG_UNCHECKED)"
    fi
    time_pairs "$v" "$BASE" "$(stat -c %s "$OUT/$v.bin")" "$OUT/$v.pairs" ours_variant
done
