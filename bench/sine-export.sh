# Shared by startup.sh and startup-order.sh (sourced with BUILD_DIR and OUT
# set): builds the run-time and its exporter unless RUNTIME is given, exports
# the example "Sine 440" (what ./run.sh makes) on the offline driver and
# writes its settings (1 s into $OURS_WAV). Sets RUNTIME, BUILD_EXAMPLE,
# OURS_PROGRAM, OURS_WAV, OURS_ENV (the environment of a run without a
# display) and OURS_COMMAND (the program run in it).
if [ -z "${RUNTIME:-}" ]; then
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
    fi
    cmake --build "$BUILD_DIR" --target runtime build_example >/dev/null
    RUNTIME="$BUILD_DIR/app/runtime"
    BUILD_EXAMPLE="$BUILD_DIR/examples/build_example"
fi
SETTINGS="$OUT/startup-settings.ini"
OURS_WAV="$OUT/startup-ours.wav"
OURS_PROGRAM="$OUT/startup-sine440"
printf '[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"File" = sz:"%s"\n"Seconds" = dword:0x00000001\n' \
    "$OURS_WAV" >"$SETTINGS"
"$BUILD_EXAMPLE" --runtime "$RUNTIME" --driver Offline --out "$OURS_PROGRAM" >/dev/null
OURS_ENV=(env -u DISPLAY -u WAYLAND_DISPLAY SCHEMATIC_SETTINGS_FILE="$SETTINGS")
OURS_COMMAND=("${OURS_ENV[@]}" "$OURS_PROGRAM")
