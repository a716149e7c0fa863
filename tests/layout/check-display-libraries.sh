#!/usr/bin/env bash
# Fails when a program maps GTK or GDK at start: the benches never ask for a
# display, and the run-time reaches GTK through its delay-load stubs
# (platform/delayload) only when it opens one. Also fails when the run-time
# does not define GTK's entry point itself, i.e. links GTK directly rather
# than through a stub (the check would then prove nothing).
# Usage: check-display-libraries.sh <run-time> <other program>...
set -u
display_libraries() {   # the GTK and GDK libraries the loader maps for $1
    ldd "$1" | awk '{ print $1 }' | grep -E '^lib(gtk|gdk)-3\.so'
}

status=0
runtime=$1
if ! nm "$runtime" | grep -qE ' T gtk_init_check$'; then
    echo "$runtime: does not reach GTK through a delay-load stub" >&2
    status=1
fi
for program in "$@"; do
    found=$(display_libraries "$program")
    if [ -n "$found" ]; then
        echo "$program: loads $(echo $found) at start" >&2
        status=1
    fi
done
exit $status
