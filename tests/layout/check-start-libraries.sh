#!/usr/bin/env bash
# Fails when a program maps a drawing or driver library (Cairo, Pango,
# gdk-pixbuf, GObject, JACK, PortAudio, ALSA, fontconfig) at start (ldd), or
# while it renders, which would mean a stub was called (LD_DEBUG=files): the
# benches, which never draw or open a device, and the run-time playing an
# exported example into the offline driver without a display, which draws
# nothing nobody sees. The run must still write its file. The run-time
# carries the C++ run-time inside: it maps no libstdc++ or libgcc_s either.
# Usage: check-start-libraries.sh <run-time> <build_example> <engine_bench> <synth_bench> <folder for renders>
set -u
pattern='^lib(cairo|pango-1\.0|pangocairo-1\.0|gdk_pixbuf-2\.0|gobject-2\.0|jack|portaudio|asound|fontconfig|gtk-3|gdk-3)\.so'
# The libraries the loader maps for $1 at start on its own account: those it
# needs and theirs. A sanitizer build's run-time (libasan, libubsan) needs
# libstdc++ and libgcc_s itself; what only it brings is not the program's.
own_start_libraries() {
    local lib path
    for lib in $(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -Ev '^lib(a|ub|l|t)san\.so'); do
        echo "$lib"
        path=$(ldd "$1" | awk -v lib="$lib" '$1 == lib { print $3 }')
        [ -z "$path" ] || ldd "$path" | awk '{ print $1 }'
    done | sort -u
}
start_libraries() {     # the libraries of $pattern the loader maps for $1 at start
    own_start_libraries "$1" | grep -E "$pattern"
}
opened_libraries() {    # the libraries of $pattern opened while "$@" runs
    LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sed 's@.*/@@' | grep -E "$pattern" | sort -u
}

runtime=$1 builder=$2 engine=$3 synth=$4 out=$5
status=0
found=$(own_start_libraries "$runtime" | grep -E '^lib(stdc\+\+|gcc_s)\.so')
if [ -n "$found" ]; then
    echo "$runtime: maps $(echo $found) at start" >&2
    status=1
fi
for program in "$runtime" "$engine" "$synth"; do
    found=$(start_libraries "$program")
    if [ -n "$found" ]; then
        echo "$program: maps $(echo $found) at start" >&2
        status=1
    fi
done
mkdir -p "$out"
# The exported example, one second into a file of the folder, with settings
# of its own.
settings="$out/start-libraries-settings.ini"
wave="$out/start-libraries-sine.wav"
printf '[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"File" = sz:"%s"\n"Seconds" = dword:0x00000001\n' \
    "$wave" >"$settings"
rm -f "$wave"
if ! "$builder" --runtime "$runtime" --driver Offline --out "$out/start-libraries-sine" >/dev/null; then
    echo "$builder: cannot export the example" >&2
    exit 1
fi
for run in "$engine bank $out/start-libraries-bank.wav 0.1" "$synth $out/start-libraries-synth.wav 1" \
    "env -u DISPLAY -u WAYLAND_DISPLAY SCHEMATIC_SETTINGS_FILE=$settings $out/start-libraries-sine"; do
    # shellcheck disable=SC2086
    found=$(opened_libraries $run)
    if [ -n "$found" ]; then
        echo "$run: opened $(echo $found) as it ran" >&2
        status=1
    fi
done
if [ ! -s "$wave" ]; then
    echo "the exported example wrote no file without a display" >&2
    status=1
fi
exit $status
