#!/usr/bin/env bash
# The engine beside the peer's cheapest patches of the same workloads: Pure
# Data's second-order DPW sawtooth (phasor~, 2x-1, squared, rzero~ 1, times
# sr/(4f)), the reference synth (main.pd + voice.pd) and the oscillator bank
# (oscbank.pd + oscvoice.pd), kept in ../shared/anchors/pd beside the
# repository. Whole processes, pinned to one processor, user + system seconds,
# medians of RUNS pairs in alternation; prints the two ratios (reference
# synth: how many times faster ours is; bank: ours / the peer's), the same
# with start-up taken off (1 s renders timed beside the 60 s ones) and, with
# valgrind, instructions per voice-sample and per processor-second of each
# side beside them. A benchmark, not a test: nothing in test.sh runs it.
#   RUNS=n            timed pairs per workload (default 5)
#   ANCHORS=dir       the folder holding the patches (default ../shared/anchors/pd beside the
#                     repository, or beside the main checkout from a worktree)
#   SKIP_CALLGRIND=1  no instruction counts
#   BENCH_CPU=n       the processor (default: the last this script may use)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
VOICES=64
RATE=44100
# Beside the repository; from a worktree, beside the main checkout.
if [ -z "${ANCHORS:-}" ]; then
    ANCHORS=$PWD/../shared/anchors/pd
    common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    [ -f "$ANCHORS/main.pd" ] || [ -z "$common" ] || ANCHORS=$(dirname "$(dirname "$common")")/shared/anchors/pd
fi
if [ ! -f "$ANCHORS/main.pd" ] || [ ! -f "$ANCHORS/oscbank.pd" ]; then
    echo "bench: the peer's DPW patches (main.pd, voice.pd, oscbank.pd, oscvoice.pd) are not in $ANCHORS;" \
        "set ANCHORS to the folder that holds them" >&2
    exit 1
fi
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"
PATCH="$ANCHORS/main.pd"   # for common.sh; the runs below use their own copies

. bench/common.sh
build_targets synth_bench engine_bench
SYNTH_BENCH="$BUILD_DIR/bench/synth_bench"
ENGINE_BENCH="$BUILD_DIR/bench/engine_bench"
if [ "$PEER" != 1 ]; then
    echo "bench: this script compares both sides; SKIP_PEER does not apply" >&2
    exit 1
fi

# The anchors folder is read-only and its patches render a fixed 60 s into
# out/ beside themselves: each length gets its own copy, the length being the
# patch's one [delay] (60001 ms lets 41,344 whole blocks be written).
DPW="$OUT/dpw"
rm -rf "$DPW"
for ms in 60001 1001 3001; do
    mkdir -p "$DPW/$ms/out"
    cp "$ANCHORS"/*.pd "$DPW/$ms/"
    sed -i "s/delay 60001;/delay $ms;/" "$DPW/$ms/main.pd" "$DPW/$ms/oscbank.pd"
done
LENGTH=60   # seconds both sides render in the timed runs
peer_dpw() {    # peer_dpw <patch> <milliseconds>: the peer renders that copy of the patch
    pd -nogui -batch -nrt -noprefs -nosound -nomidi -r "$RATE" -open "$DPW/$2/$1" >/dev/null 2>&1
}
ours_synth() { "$SYNTH_BENCH" "$1" "$2" >/dev/null; }
ours_bank() { "$ENGINE_BENCH" bank "$1" "$2" 64 >/dev/null; }

echo "== checks (2 s of ours, the peer's 60 s patch as it stands)"
ours_bank "$OUT/dpw-ours-bank-check.wav" 2
"$ENGINE_BENCH" check "$OUT/dpw-ours-bank-check.wav" 2 | sed 's/^/   engine bank: /'
# The peer's files are checked for length and finiteness only: the DPW
# differentiator starts from a previous value of 0, so each voice's first
# sample is sr/(4f) (the bank's mix starts at about 54), which the check's
# peak and 55 Hz tests were not made for.
peer_check() {  # peer_check <title> <file>: fails on a short or non-finite file
    local line
    line=$("$ENGINE_BENCH" check "$2" "$LENGTH" || true)
    echo "   $1: ${line%%, peak*}, $(sed 's/.*, \([0-9]* not finite\).*/\1/' <<<"$line")"
    awk '{ for (i = 1; i < NF; i++) if ($(i + 1) == "frames") frames = $i; gsub(/[()]/, "")
           for (i = 1; i < NF; i++) if ($i == "expected") expected = $(i + 1) }
         END { exit !(frames + 0 >= expected + 0 && $0 ~ / 0 not finite/) }' <<<"$line" || {
        echo "bench: the peer's render $2 is short or not finite" >&2
        exit 1
    }
}
peer_dpw oscbank.pd 60001
peer_check "Pure Data DPW bank" "$DPW/60001/out/pd_oscbank.wav"
peer_dpw main.pd 60001
peer_check "Pure Data DPW synth" "$DPW/60001/out/pd.wav"

# Timed pairs: ours, then the peer, on the same processor, RUNS times; each
# pair of 60 s renders is followed by a pair of 1 s renders (start-up and
# one second), so the difference splits start-up from the per-second cost.
timed_pairs() {  # timed_pairs <tag> <our command> <patch>
    local f
    for f in ours peer ours-1s peer-1s; do : >"$OUT/dpw-$1-$f.times"; done
    local i a b c d
    for i in $(seq "$RUNS"); do
        a=$(cpu_seconds "$2" "$OUT/dpw-$1-ours.wav" "$LENGTH")
        b=$(cpu_seconds peer_dpw "$3" 60001)
        c=$(cpu_seconds "$2" "$OUT/dpw-$1-ours-1s.wav" 1)
        d=$(cpu_seconds peer_dpw "$3" 1001)
        echo "$a" >>"$OUT/dpw-$1-ours.times"
        echo "$b" >>"$OUT/dpw-$1-peer.times"
        echo "$c" >>"$OUT/dpw-$1-ours-1s.times"
        echo "$d" >>"$OUT/dpw-$1-peer-1s.times"
        echo "   run $i: engine $a s (1 s: $c s), Pure Data $b s (1 s: $d s)"
    done
}

# Instructions per voice-sample (runs of 1 s and 3 s under callgrind, the
# difference, so start-up cancels) and per processor-second of the whole
# process (the 60 s run's count, start-up included, over its median CPU time).
counts() {   # counts <tag> <side> <cpu seconds> <1 s command...> -- <3 s command...>
    local tag=$1 side=$2 cpu=$3
    shift 3
    local one=() three=()
    while [ "$1" != -- ]; do one+=("$1"); shift; done
    shift
    three=("$@")
    local a b
    a=$(instructions "dpw-$tag-$side.1" "${one[@]}")
    b=$(instructions "dpw-$tag-$side.3" "${three[@]}")
    awk -v a="$a" -v b="$b" -v cpu="$cpu" -v vs="$VOICES * $RATE" -v len="$LENGTH" -v v="$VOICES" -v r="$RATE" 'BEGIN {
        per = (b - a) / 2; whole = a + per * (len - 1)
        printf "%.1f instructions per voice-sample, %.2f G per processor-second (whole process), start-up %.0f M",
            per / (v * r), whole / cpu / 1e9, (a - per) / 1e6 }'
}

report() {  # report <tag> <title> <our command> <patch> faster|share
    echo "== $2: $VOICES voices, $LENGTH s at $RATE Hz; CPU seconds (user + system), $RUNS pairs in alternation"
    timed_pairs "$1" "$3" "$4"
    "$ENGINE_BENCH" check "$OUT/dpw-$1-ours.wav" "$LENGTH" | sed 's/^/   last timed render of ours: /' || true
    local ours peers
    ours=$(median <"$OUT/dpw-$1-ours.times")
    peers=$(median <"$OUT/dpw-$1-peer.times")
    if [ "$5" = faster ]; then
        echo "   median: engine $ours s, Pure Data $peers s: engine faster by" \
            "$(awk "BEGIN { printf \"%.2f\", $peers / $ours }") times (target 3 or more)"
    else
        echo "   median: engine $ours s, Pure Data $peers s: engine / Pure Data =" \
            "$(awk "BEGIN { printf \"%.2f\", $ours / $peers }") (target 0.5 or less)"
    fi
    # Medians of the 1 s renders stand for start-up plus a second; the rest
    # of the 60 s median, over 59 seconds, is the cost of a second of audio.
    local ours1 peers1
    ours1=$(median <"$OUT/dpw-$1-ours-1s.times")
    peers1=$(median <"$OUT/dpw-$1-peer-1s.times")
    awk -v o="$ours" -v p="$peers" -v o1="$ours1" -v p1="$peers1" -v len="$LENGTH" -v kind="$5" 'BEGIN {
        os = (o - o1) / (len - 1); ps = (p - p1) / (len - 1)
        printf "   start-up taken off: a second of audio costs the engine %.2f ms, Pure Data %.2f ms: ", os * 1e3, ps * 1e3
        if (kind == "faster") printf "engine faster by %.2f times", ps / os
        else printf "engine / Pure Data = %.2f", os / ps
        printf " (start-up and one second: engine %.3f s, Pure Data %.3f s)\n", o1, p1 }'
    if [ "${SKIP_CALLGRIND:-0}" != 1 ] && command -v valgrind >/dev/null; then
        local cmd
        if [ "$1" = synth ]; then cmd=("$SYNTH_BENCH"); else cmd=("$ENGINE_BENCH" bank); fi
        local tail=()
        [ "$1" = bank ] && tail=(64)
        echo "   engine: $(counts "$1" ours "$ours" "${cmd[@]}" "$OUT/cg-dpw-$1-1.wav" 1 "${tail[@]}" \
            -- "${cmd[@]}" "$OUT/cg-dpw-$1-3.wav" 3 "${tail[@]}")"
        local pdc=(pd -nogui -batch -nrt -noprefs -nosound -nomidi -r "$RATE" -open)
        echo "   Pure Data: $(counts "$1" peer "$peers" "${pdc[@]}" "$DPW/1001/$4" -- "${pdc[@]}" "$DPW/3001/$4")"
    fi
}

echo "load average before: $(uptime | sed 's/.*load average: //')"
report synth "reference synth against main.pd (DPW)" ours_synth main.pd faster
report bank "oscillator bank against oscbank.pd (DPW)" ours_bank oscbank.pd share
echo "load average after: $(uptime | sed 's/.*load average: //')"
