#!/usr/bin/env bash
# The repository root holds only the README, the scripts, the CMake files
# and the folders: pictures, logs and fuzzer findings belong in the build
# folder. Lists every file at the root that git tracks or would add (ignored
# ones aside) and fails on any other. Skipped (77) outside a git checkout.
#   check-repository-root.sh <source root>
set -uo pipefail
cd "$1" || exit 1
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
allowed=" README.md setup.sh test.sh run.sh CMakeLists.txt .gitignore "
status=0
while IFS= read -r name; do
    case "$name" in
        */*) continue ;;        # inside a folder
    esac
    if [[ "$allowed" != *" $name "* ]]; then
        echo "does not belong at the repository root: $name"
        status=1
    fi
done < <(git ls-files --cached --others --exclude-standard)
exit "$status"
