#!/usr/bin/env bash
# Sets up and builds what it needs (the run-time, build_example and the
# plug-in shells, so that every export of `runtime -edit` works), writes
# the example program (a copy of the run-time carrying the schematic
# "Sine 440") and runs it: on JACK when a JACK server answers, else into a
# wave file in the build folder (offline driver).
# DRIVER=JACK|Offline forces a driver; SECONDS_OFFLINE sets the file's length.
set -euo pipefail
cd "$(dirname "$0")"
export BUILD_DIR=${BUILD_DIR:-build}
# The run-time, the example's builder and the plug-in shells the editor's
# plug-in export copies (small): the tests are test.sh's.
./setup.sh runtime build_example lv2shell vstshell
build=$(cd "$BUILD_DIR" && pwd)

if [ -z "${DRIVER:-}" ]; then
    # Asks a running server only; never starts one.
    if JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then DRIVER=JACK; else DRIVER=Offline; fi
fi

# The run's own settings, so the user's stay untouched: the offline driver's
# file and length.
export SCHEMATIC_SETTINGS_FILE="$build/example-settings.ini"
wave="$build/sine440.wav"
escaped=$(printf '%s' "$wave" | sed 's/\\/\\\\/g; s/"/\\"/g')
printf '[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"File" = sz:"%s"\n"Seconds" = dword:0x%08x\n' \
    "$escaped" "${SECONDS_OFFLINE:-5}" >"$SCHEMATIC_SETTINGS_FILE"

"$build/examples/build_example" --runtime "$build/app/runtime" --driver "$DRIVER" --out "$build/sine440"
# It says what it plays and, offline, where the file is.
exec "$build/sine440"
