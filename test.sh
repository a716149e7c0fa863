#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
#   SANITIZE=1 ./test.sh    the same under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ "${SANITIZE:-0}" = 1 ]; then BUILD_DIR=${BUILD_DIR:-build-asan}; else BUILD_DIR=${BUILD_DIR:-build}; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# Window tests need a display: without one, give the run a virtual one.
RUN=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    RUN=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
