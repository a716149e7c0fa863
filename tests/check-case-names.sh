#!/usr/bin/env bash
# Every test of the executables has a readable name that stays the same from
# run to run, so a failed case can be run again by name: fails when a listing
# (--gtest_list_tests) shows a parameter printed as raw bytes ("-byte object")
# or a pointer, names one test twice, or cannot be made.
#   check-case-names.sh <test executable>...
set -uo pipefail
status=0
for exe in "$@"; do
    listing=$("$exe" --gtest_list_tests 2>&1)
    if [[ $? -ne 0 ]]; then
        echo "$exe: --gtest_list_tests failed:"
        echo "$listing" | tail -5
        status=1
        continue
    fi
    # A suite line ("Suite/Fixture.") opens the tests indented under it.
    # A pointer: "0x" and eight hexadecimal digits or more, outside quoted
    # text (a row's text may spell a number so); in a name, where a row's
    # text shows unquoted, nine or more (a pointer here has twelve).
    problems=$(awk -v exe="$exe" '
        function hexRun(text, digits,    pattern, i) {
            pattern = "0x"
            for (i = 0; i < digits; i++)
                pattern = pattern "[0-9a-fA-F]"
            return text ~ pattern
        }
        /^[^ ]/ { suite = $1; next }
        /^  / {
            name = suite $1
            value = $0
            sub(/^  [^ ]*/, "", value)
            gsub(/"([^"\\]|\\.)*"/, "", value)
            if (seen[name]++)
                print exe ": named twice: " name
            if ($0 ~ /-byte object/)
                print exe ": printed as bytes: " name
            if (hexRun(value, 8) || hexRun(name, 9))
                print exe ": printed as a pointer: " name
        }' <<<"$listing")
    if [[ -n "$problems" ]]; then
        echo "$problems"
        status=1
    fi
done
exit "$status"
