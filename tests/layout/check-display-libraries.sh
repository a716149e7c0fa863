#!/usr/bin/env bash
# Fails when a program that never asks for a display loads GTK or GDK (the
# window layer's GTK side is reached only through InitUserInterface(true)),
# or when the program that does ask for one does not (the check would then
# prove nothing).
# Usage: check-display-libraries.sh <with display> <without display>...
set -u
display_libraries() {   # the GTK and GDK libraries the loader maps for $1
    ldd "$1" | awk '{ print $1 }' | grep -E '^lib(gtk|gdk)-3\.so'
}

status=0
with=$1
shift
if [ -z "$(display_libraries "$with")" ]; then
    echo "$with: loads no GTK or GDK, though it opens a display" >&2
    status=1
fi
for program in "$@"; do
    found=$(display_libraries "$program")
    if [ -n "$found" ]; then
        echo "$program: loads $(echo $found) without asking for a display" >&2
        status=1
    fi
done
exit $status
