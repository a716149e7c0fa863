#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
#   SANITIZE=1 ./test.sh    the same under AddressSanitizer and UBSan
#   SANITIZE=thread ./test.sh   the tests that start threads, under
#                           ThreadSanitizer (build-tsan; the list and why:
#                           threadSanitizerTests in tests/CMakeLists.txt)
#   FUZZ=1 ./test.sh        also the libFuzzer runs (a clang build of its own)
set -euo pipefail
cd "$(dirname "$0")"
# Every test, or under ThreadSanitizer only those labelled "threads" (and
# only the programs they need are built), less those labelled
# threads_left_out (tests/CMakeLists.txt says why).
CTEST_SELECT=()
LEFT_OUT=()
TIMEOUT=600
case "${SANITIZE:-0}" in
    1) BUILD_DIR=${BUILD_DIR:-build-asan}; ./setup.sh ;;
    thread)
        BUILD_DIR=${BUILD_DIR:-build-tsan}
        ./setup.sh thread_sanitizer_tests
        CTEST_SELECT=(-L '^threads$')
        LEFT_OUT+=(threads_left_out)
        # Its code runs five to fifteen times slower.
        TIMEOUT=2400 ;;
    *) BUILD_DIR=${BUILD_DIR:-build}; ./setup.sh ;;
esac
# The first race stops its process, so its test fails with the report; a
# lock-order report names where both locks were taken. The reports judged
# false are compiled into the test programs
# (tests/support/ThreadSanitizerSuppressions.cpp), so a program run by hand
# suppresses the same. A plug-in trial's child process (a fork of a
# program with threads) may start threads of its own: the sanitizer then
# carries on in the child rather than ending it.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:history_size=4:die_after_fork=0}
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
if [ "${FUZZ:-0}" = 1 ]; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DSCHEMATIC_FUZZ=ON -DSCHEMATIC_SANITIZE=ON -DSCHEMATIC_SANITIZE_UNDEFINED=OFF -DSCHEMATIC_WERROR=OFF \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
    fuzzers=$(sed -n 's/^schematic_fuzz_target(\(fuzz_[a-z_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
    # shellcheck disable=SC2086
    cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target $fuzzers
else
    LEFT_OUT+=(libfuzzer)
fi
# CTest takes one -LE: the labels left out as one expression.
CTEST_LEFT_OUT=()
if [ ${#LEFT_OUT[@]} -gt 0 ]; then CTEST_LEFT_OUT=(-LE "$(IFS='|'; echo "${LEFT_OUT[*]}")"); fi
# The real-time JACK tests count missed blocks, so they run on their own
# after the rest: a machine busy with parallel tests would make them miss.
status=0
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout "$TIMEOUT" "${CTEST_LEFT_OUT[@]}" \
    "${CTEST_SELECT[@]}" -E Jack || status=$?
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout "$TIMEOUT" "${CTEST_LEFT_OUT[@]}" \
    "${CTEST_SELECT[@]}" -R Jack || status=$?
if [ "$status" -ne 0 ]; then echo "Some tests FAILED (see the two summaries above)."; else echo "All tests passed."; fi
exit "$status"
