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
    # A pointer: "0x" and at least eight hexadecimal digits.
    problems=$(awk -v exe="$exe" -v hex="[0-9a-fA-F]" '
        /^[^ ]/ { suite = $1; next }
        /^  / {
            name = suite $1
            if (seen[name]++)
                print exe ": named twice: " name
            if ($0 ~ /-byte object/)
                print exe ": printed as bytes: " name
            if ($0 ~ "0x" hex hex hex hex hex hex hex hex)
                print exe ": printed as a pointer: " name
        }' <<<"$listing")
    if [[ -n "$problems" ]]; then
        echo "$problems"
        status=1
    fi
done
exit "$status"
