#!/usr/bin/env bash
# Runs one fuzzer for a bounded time, starting from a copy of its seed
# folders (fixtures under tests/data, built-in resources). Exit 77 (skipped) when
# the fuzzer was not built (it needs clang; test.sh builds it). What the
# fuzzer finds (crash-*, leak-*, timeout-*, oom-* files) goes into the
# artefact folder, never into the folder the script was started from.
#   run-fuzz.sh <fuzzer binary> <artefact folder> <seed folder>...
#   FUZZ_SECONDS overrides 60
set -uo pipefail
BIN=$1
ARTIFACTS=$2
shift 2
if [ ! -x "$BIN" ]; then
    echo "fuzzer not built: $BIN (test.sh builds it when clang++-14 is installed)"
    exit 77
fi
CORPUS=$(mktemp -d)
trap 'rm -rf "$CORPUS"' EXIT
for dir in "$@"; do
    cp "$dir"/* "$CORPUS"/ 2>/dev/null || true
done
mkdir -p "$ARTIFACTS" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# libFuzzer's own exit status for a finding is 77, which ctest reads as a
# skip: a finding must fail the test.
"$BIN" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -error_exitcode=1 -timeout_exitcode=1 \
    -artifact_prefix="${ARTIFACTS%/}/" -print_final_stats=1 "$CORPUS"
status=$?
[ "$status" -eq 0 ] || echo "fuzzer failed (status $status); what it found is in $ARTIFACTS"
exit "$status"
