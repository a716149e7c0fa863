#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
#   SANITIZE=1 ./test.sh    the same under AddressSanitizer and UBSan
#   FUZZ=1 ./test.sh        also the libFuzzer runs (a clang build of its own)
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ "${SANITIZE:-0}" = 1 ]; then BUILD_DIR=${BUILD_DIR:-build-asan}; else BUILD_DIR=${BUILD_DIR:-build}; fi
# The interpreter gives each of its threads an alternate signal stack from
# its own heap; AddressSanitizer, when it keeps one per thread, unmaps
# whichever a thread holds as it ends, and stops the process when that fails.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:use_sigaltstack=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The libraries keep some allocations for the life of the process (font
# configuration, the session bus, GLib's type system): LeakSanitizer would
# report them in every test that loads them. Only the libraries' own frames
# are listed there, so a leak of ours still fails its test.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0}
# GTK's accessibility bridge is no part of what the tests show, and the
# sanitizer build reports its allocations at exit as leaks.
export NO_AT_BRIDGE=1
# Window tests need a display: without one, give the run a virtual one.
RUN=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    RUN=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
# Every fuzz target replays its seeds in this build (the tests <target>_seeds,
# fuzz_replay). FUZZ=1 also builds the libFuzzer executables (clang,
# build-fuzz, AddressSanitizer) and runs them from those seeds:
# fuzz_schematic_load for 60 s, the others for 20 s each.
CTEST_FUZZ=(-LE libfuzzer)
if [ "${FUZZ:-0}" = 1 ]; then
    CTEST_FUZZ=()
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DSCHEMATIC_FUZZ=ON -DSCHEMATIC_SANITIZE=ON -DSCHEMATIC_SANITIZE_UNDEFINED=OFF -DSCHEMATIC_WERROR=OFF \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
    fuzzers=$(sed -n 's/^schematic_fuzz_target(\(fuzz_[a-z_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
    # shellcheck disable=SC2086
    cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target $fuzzers
fi
# The real-time JACK tests count missed blocks, so they run on their own
# after the rest: a machine busy with parallel tests would make them miss.
status=0
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600 "${CTEST_FUZZ[@]}" -E Jack || status=$?
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "${CTEST_FUZZ[@]}" -R Jack || status=$?
if [ "$status" -ne 0 ]; then echo "Some tests FAILED (see the two summaries above)."; else echo "All tests passed."; fi
exit "$status"
