#!/usr/bin/env bash
# The editor's select all, delete, undo and redo beside the peer (Pure Data,
# Debian's puredata) editing the same schematic headless: builds
# editor_bench, installs the peer when it is missing, runs both sides in
# alternation pinned to one processor for each size and prints the medians
# of each step in milliseconds, with the part our after-edit pass (the
# recompile) and the peer's DSP re-sort took alone. The peer's part is
# bench/editor.pd, driven by the messages its canvases take from a patch
# (`obj`, `connect`, `selectall`, the Delete key, `undo`, `redo`, `menusave`),
# timed inside it (`realtime`); its saved canvas after each step is checked.
# A benchmark, not a test: nothing in test.sh runs it.
#   RUNS=n            pairs in alternation for each size (default 3)
#   SIZES="n ..."     component counts (default "1000 2000 4000"; the peer's
#                     delete grows with the cube of the count: 10000 takes it
#                     minutes, see bench/README.md)
#   PEER_DSP=0|1      the peer's DSP on (default 1): every edit re-sorts its
#                     DSP graph, as ours recompiles; 0 times the editing alone
#   PEER_TIMEOUT=s    a peer run taking longer is stopped and reported (1800)
#   EDITOR_BENCH=path an editor_bench binary to measure instead of building one
#   SKIP_PEER=1       our side only
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
SIZES=${SIZES:-"1000 2000 4000"}
PEER_DSP=${PEER_DSP:-1}
PEER_TIMEOUT=${PEER_TIMEOUT:-1800}
# Absolute: the peer saves its canvas into this folder.
mkdir -p "$BUILD_DIR/bench-out/editor"
OUT="$(cd "$BUILD_DIR/bench-out/editor" && pwd)"
PATCH="$PWD/bench/editor.pd"

if [ -z "${EDITOR_BENCH:-}" ]; then
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
    fi
    cmake --build "$BUILD_DIR" --target editor_bench >/dev/null
    EDITOR_BENCH="$BUILD_DIR/bench/editor_bench"
fi

. bench/common.sh

STEPS="selectall delete undo redo"

ours() {    # ours <n>: one run; appends each step's and pass's milliseconds
    local log="$OUT/ours-$1.log"
    ( pinned "$EDITOR_BENCH" "$1" ) >"$log"
    # "select all   1.21 ms", "delete   4.32 ms   (after-edit pass alone 0.01 ms; ...)"
    awk -v out="$OUT/ours-$1" '
        /^select all/ { print $3 >>(out "-selectall.times") }
        /^(delete|undo|redo) / {
            print $2 >>(out "-" $1 ".times")
            for (i = 1; i <= NF; i++) if ($i == "alone") print $(i + 1) >>(out "-" $1 "-pass.times")
        }' "$log"
}

peer_check() {  # peer_check <n>: the peer's saved canvas after each step
    local built=$(( $1 + 1 )) links=$(( $1 / 2 )) f objs conns want
    for f in built deleted undone redone; do
        objs=$(grep -c '^#X obj' "$OUT/work-$f.pd" 2>/dev/null || true)
        conns=$(grep -c '^#X connect' "$OUT/work-$f.pd" 2>/dev/null || true)
        case $f in built | undone) want="$built $links" ;; *) want="0 0" ;; esac
        if [ "${objs:-none} ${conns:-none}" != "$want" ]; then
            echo "   Pure Data: after '$f' the canvas held ${objs:-no file} objects, ${conns:-no} connections (want $want)"
            return 1
        fi
    done
    cmp -s "$OUT/work-built.pd" "$OUT/work-undone.pd" ||
        echo "   Pure Data: the canvas after undo differs from the one built (same counts)"
}

peer_run() {    # peer_run <n>: one run; appends each step's and re-sort's milliseconds
    local log="$OUT/peer-$1.log"
    rm -f "$OUT"/work*.pd
    if ! ( pinned timeout "$PEER_TIMEOUT" "${PEER_COMMAND[@]}" -send "editor-run $OUT $1 $PEER_DSP" ) >"$log" 2>&1; then
        echo "   Pure Data: stopped after $PEER_TIMEOUT s (PEER_TIMEOUT) or failed; its steps so far:" \
            "$(grep '^editor:' "$log" | tr '\n' ' ')"
        return 1
    fi
    peer_check "$1" || return 1
    # "editor: delete 52.7" then "editor: dsp 0.01": the re-sort after that step
    awk -v out="$OUT/peer-$1" '
        $1 == "editor:" && $2 != "dsp" { step = $2; print $3 >>(out "-" step ".times") }
        $1 == "editor:" && $2 == "dsp" { print $3 >>(out "-" step "-pass.times") }' "$log"
}

cell() {    # cell <file>: the median of a file of times, or "-"
    if [ -s "$1" ]; then median <"$1"; else echo "-"; fi
}

echo "== editor: select all, delete, undo, redo; milliseconds, medians of $RUNS pairs in alternation"
echo "   (ours: the adders selected, the ASIO Out and its mixers stay; the pass alone is the after-edit"
echo "   pass with its recompile; Pure Data: its canvas whole, dac~ included; DSP $PEER_DSP, the"
echo "   re-sort alone is 'dsp 0, dsp 1' after the step)"
echo "   load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in $SIZES; do
    rm -f "$OUT/ours-$n"-*.times "$OUT/peer-$n"-*.times
    peerOk=$PEER
    for i in $(seq "$RUNS"); do
        ours "$n"
        if [ "$peerOk" = 1 ] && ! peer_run "$n"; then
            peerOk=0
        fi
    done
    echo "-- $n components"
    printf "   %-10s %10s %12s %12s %12s %10s\n" step ours "(pass)" "Pure Data" "(re-sort)" "PD / ours"
    for s in $STEPS; do
        o=$(cell "$OUT/ours-$n-$s.times")
        p=$(cell "$OUT/peer-$n-$s.times")
        ratio=-
        [ "$p" != - ] && ratio=$(awk -v p="$p" -v o="$o" 'BEGIN { printf "%.1f", (o > 0 ? p / o : 0) }')
        printf "   %-10s %10s %12s %12s %12s %10s\n" "$s" "$o" "$(cell "$OUT/ours-$n-$s-pass.times")" "$p" \
            "$(cell "$OUT/peer-$n-$s-pass.times")" "$ratio"
    done
done
echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
