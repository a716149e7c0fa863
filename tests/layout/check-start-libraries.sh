#!/usr/bin/env bash
# Fails when a bench maps a drawing or driver library (Cairo, Pango,
# gdk-pixbuf, GObject, JACK, PortAudio, ALSA): at start (ldd), or while it
# renders, which would mean a stub was called (LD_DEBUG=files). The benches
# reach these libraries only through the delay-load stubs and never call
# them. Also fails when the run-time maps none of them at start (the check
# would then prove nothing).
# Usage: check-start-libraries.sh <run-time> <engine_bench> <synth_bench> <folder for renders>
set -u
pattern='^lib(cairo|pango-1\.0|pangocairo-1\.0|gdk_pixbuf-2\.0|gobject-2\.0|jack|portaudio|asound)\.so'
start_libraries() {     # the libraries of $pattern the loader maps for $1 at start
    ldd "$1" | awk '{ print $1 }' | grep -E "$pattern"
}
opened_libraries() {    # the libraries of $pattern opened while "$@" runs
    LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sed 's@.*/@@' | grep -E "$pattern" | sort -u
}

runtime=$1 engine=$2 synth=$3 out=$4
status=0
if [ -z "$(start_libraries "$runtime")" ]; then
    echo "$runtime: maps none of the drawing and driver libraries at start" >&2
    status=1
fi
for program in "$engine" "$synth"; do
    found=$(start_libraries "$program")
    if [ -n "$found" ]; then
        echo "$program: maps $(echo $found) at start" >&2
        status=1
    fi
done
mkdir -p "$out"
for run in "$engine bank $out/start-libraries-bank.wav 0.1" "$synth $out/start-libraries-synth.wav 1"; do
    # shellcheck disable=SC2086
    found=$(opened_libraries $run)
    if [ -n "$found" ]; then
        echo "$run: opened $(echo $found) as it ran" >&2
        status=1
    fi
done
exit $status
