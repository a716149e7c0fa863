#!/usr/bin/env bash
# Fails when a source file includes a header of a folder on a higher floor of
# the house (a lower folder reaches a higher one only through an interface it
# declares), or when a library below the shell names app/ among what it links.
# Usage: check-floors.sh <repository root>
set -u
cd "$1" || exit 2

floor() {
    case "$1" in
        platform) echo 1 ;;
        asm|settings|drawing) echo 2 ;;
        core|catalogue|codegen|audio) echo 3 ;;
        midi|ruby|texteditor) echo 4 ;;
        components) echo 5 ;;
        window) echo 6 ;;
        editor) echo 7 ;;
        app) echo 8 ;;
        *) echo 0 ;;
    esac
}

status=0
while IFS= read -r -d '' file; do
    from=${file%%/*}
    f=$(floor "$from")
    [ "$f" -gt 0 ] || continue
    while IFS= read -r to; do
        t=$(floor "$to")
        if [ "$t" -gt "$f" ]; then
            echo "$file includes $to/ (floor $t above $from/, floor $f)"
            status=1
        fi
    done < <(sed -n -E 's/^#include +"([a-z]+)\/.*/\1/p' "$file")
done < <(find platform settings asm drawing core catalogue codegen audio midi ruby texteditor components window editor \
             \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)

# Libraries below the shell never link it.
for lists in $(find settings core catalogue codegen audio components asm platform -name CMakeLists.txt 2>/dev/null); do
    if grep -E 'DEPS[^)]*\bapp\b|target_link_libraries\([^)]*\bapp\b' "$lists" >/dev/null; then
        echo "$lists links app"
        status=1
    fi
done
exit $status
