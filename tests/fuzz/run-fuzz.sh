#!/usr/bin/env bash
# Runs the schematic-loading fuzzer for a bounded time, starting from the
# record fixtures and the built-in module resources. Exit 77 (skipped) when
# the fuzzer was not built (it needs clang; test.sh builds it).
#   run-fuzz.sh <fuzzer binary> <seed folder>...    FUZZ_SECONDS overrides 60
set -uo pipefail
BIN=$1
shift
if [ ! -x "$BIN" ]; then
    echo "fuzzer not built: $BIN (test.sh builds it when clang++-14 is installed)"
    exit 77
fi
CORPUS=$(mktemp -d)
trap 'rm -rf "$CORPUS"' EXIT
for dir in "$@"; do
    cp "$dir"/* "$CORPUS"/ 2>/dev/null || true
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
"$BIN" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 "$CORPUS"
