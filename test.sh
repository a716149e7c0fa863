#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
#   SANITIZE=1 ./test.sh    the same under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ "${SANITIZE:-0}" = 1 ]; then BUILD_DIR=${BUILD_DIR:-build-asan}; else BUILD_DIR=${BUILD_DIR:-build}; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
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
# The fuzzers are a clang build of their own (a few minutes the first time,
# incremental after); fuzz_schematic_load runs 60 s, fuzz_easy_code,
# fuzz_wave_read, fuzz_payload, fuzz_plugin_payload, fuzz_module_file, fuzz_settings_text,
# fuzz_midi_bytes, fuzz_colour_grammars, fuzz_text_buffer, fuzz_preset_text, fuzz_draw_resource_text,
# fuzz_daq_setup, fuzz_quorlap_reports and fuzz_device_texts 20 s each;
# all skip when clang++-14 is missing.
if command -v clang++-14 >/dev/null; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DSCHEMATIC_FUZZ=ON -DSCHEMATIC_SANITIZE=ON -DSCHEMATIC_SANITIZE_UNDEFINED=OFF -DSCHEMATIC_WERROR=OFF \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
    cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target fuzz_schematic_load fuzz_easy_code fuzz_wave_read \
        fuzz_payload fuzz_plugin_payload fuzz_module_file fuzz_settings_text fuzz_midi_bytes fuzz_colour_grammars fuzz_text_buffer \
        fuzz_preset_text fuzz_draw_resource_text fuzz_daq_setup fuzz_quorlap_reports fuzz_device_texts
fi
# The real-time JACK tests count missed blocks, so they run on their own
# after the rest: a machine busy with parallel tests would make them miss.
status=0
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600 -E Jack || status=$?
"${RUN[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -R Jack || status=$?
if [ "$status" -ne 0 ]; then echo "Some tests FAILED (see the two summaries above)."; else echo "All tests passed."; fi
exit "$status"
