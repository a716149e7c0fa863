#!/usr/bin/env bash
# Fails when a source file includes a header of a folder on a higher floor of
# the house (a lower folder reaches a higher one only through an interface it
# declares), or when a library below the shell names app/ among what it links.
# Usage: check-floors.sh <repository root>
set -u
cd "$1" || exit 2

status=0
folders="platform settings asm drawing core catalogue codegen audio midi ruby texteditor components window editor"
existing=$(for d in $folders; do [ -d "$d" ] && echo "$d"; done)
upward=$(grep -rHE --include='*.h' --include='*.cpp' '^#include +"[a-z]+/' $existing | awk '
    BEGIN {
        split("platform:1 asm:2 settings:2 drawing:2 core:3 catalogue:3 codegen:3 audio:3 midi:4 ruby:4 texteditor:4 components:5 window:6 editor:7 app:8 plugin:8", pairs, " ")
        for (i in pairs) { split(pairs[i], kv, ":"); floor[kv[1]] = kv[2] }
    }
    {
        file = $0; sub(/:.*/, "", file)
        from = file; sub(/\/.*/, "", from)
        to = $0; sub(/^[^:]*:#include +"/, "", to); sub(/\/.*/, "", to)
        if ((to in floor) && floor[to] > floor[from])
            printf "%s includes %s/ (floor %d above %s/, floor %d)\n", file, to, floor[to], from, floor[from]
    }')
if [ -n "$upward" ]; then
    echo "$upward"
    status=1
fi

# Libraries below the shell never link it.
for lists in $(find settings core catalogue codegen audio components asm platform -name CMakeLists.txt 2>/dev/null); do
    if grep -E 'DEPS[^)]*\bapp\b|target_link_libraries\([^)]*\bapp\b' "$lists" >/dev/null; then
        echo "$lists links app"
        status=1
    fi
done
exit $status
