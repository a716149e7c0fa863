#!/usr/bin/env bash
# Installs the Debian packages the build needs (only when some are missing),
# then configures and builds: every target, or the targets named on the
# command line (./setup.sh runtime build_example). Idempotent and
# non-interactive.
#   SANITIZE=1 ./setup.sh   builds into build-asan with AddressSanitizer and
#                           UndefinedBehaviorSanitizer instead of build/
#   SANITIZE=thread ./setup.sh  builds into build-tsan with ThreadSanitizer
#   BUILD_DIR=dir           overrides the build folder
#   JOBS=n                  parallel build jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    g++ cmake ninja-build pkg-config      # toolchain
    lld                                   # links the test programs (a quarter of GNU ld's time)
    libgtest-dev                          # tests
    libglib2.0-dev libgtk-3-dev           # main loop, windows, Cairo, Pango
    libboost-dev                          # Spirit classic grammars
    locales                               # the comma-locale test
    fonts-liberation                      # metric-compatible Arial and Courier New
    xvfb xauth                            # a display for the window tests
    openbox                               # a real window manager on a display of a test's own (plug-in windows)
    libxtst-dev                           # input made by the X server in the window tests
    zlib1g-dev libminizip-dev             # the zipped schematic of an exported program
    libruby3.1 ruby3.1-dev                # the scripting interpreter library and its headers
    libjack-jackd2-dev jackd2             # the audio driver host's real back end and its test server
    portaudio19-dev                       # the DirectSound stream
    libasound2-dev                        # ALSA, kept quiet under PortAudio
    libcurl4-openssl-dev                  # Http Post
    unixodbc-dev libsqliteodbc            # the database components; their tests use SQLite through ODBC
    libsndfile1-dev                       # wave files: reading RIFF/WAVE from files and resources
    libwebkit2gtk-4.1-dev                 # the HTML dialog's page
    liblilv-dev libsuil-dev               # hosting LV2 plug-ins and their editors
    lilv-utils                            # lv2info and lv2apply, which the plug-in tests compare with
    lv2-dev                               # the LV2 headers of the exported plug-ins' shell
    jalv                                  # the JACK host that loads exported plug-ins in their tests
    ardour                                # its headless Lua session and exporter render exported VST 2 plug-ins in a test
    mda-lv2 swh-lv2 x42-plugins           # the plug-ins the hosting tests and bench load
    lsp-plugins-vst lsp-plugins-lv2 dpf-plugins-vst dpf-plugins-lv2 zam-plugins   # VST 2 plug-ins and their LV2 builds
    iem-plugin-suite-vst                  # VST 2 plug-ins whose editors are refused: their lists under a window manager
    libgl1-mesa-dri                       # software GL for the plug-in editors drawn with it
    libopencv-dev libopencv-contrib-dev   # the vision components (filters, detectors, motion templates)
    opencv-data                           # the cascades the object detector loads
    libvlc-dev vlc-plugin-base            # video and audio stream input
    libhidapi-dev                         # the USB board's HID link
    libsdl2-dev                           # game controllers and joysticks
    libxwiimote-dev                       # the Wii remote
)
# The libFuzzer build (FUZZ=1 ./test.sh, build-fuzz) needs clang.
if [ "${FUZZ:-0}" = 1 ]; then
    PACKAGES+=(clang-14 libclang-rt-14-dev)
fi
LOCALES=(de_DE.UTF-8)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    # jackd2 asks about real-time priority; the tests run it without.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
for l in "${LOCALES[@]}"; do
    short=$(echo "$l" | sed 's/UTF-8/utf8/')
    if ! locale -a 2>/dev/null | grep -qx "$short"; then
        echo "setup: generating locale $l"
        $SUDO localedef -i "${l%%.*}" -f UTF-8 "$l"
    fi
done

SAN=OFF
TSAN=OFF
case "${SANITIZE:-0}" in
    1) BUILD_DIR=${BUILD_DIR:-build-asan}; SAN=ON ;;
    thread) BUILD_DIR=${BUILD_DIR:-build-tsan}; TSAN=ON ;;
    *) BUILD_DIR=${BUILD_DIR:-build} ;;
esac
cmake -S . -B "$BUILD_DIR" -G Ninja -DSCHEMATIC_SANITIZE=$SAN -DSCHEMATIC_TSAN=$TSAN >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" "${targets[@]}"
