#!/usr/bin/env bash
# Checks that every C and C++ source in the tree is formatted as .clang-format
# says; lists the files that are not and exits nonzero if there are any.
# Usage: scripts/check-format.sh [file...]   (default: every tracked source)
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" > /dev/null; then
    echo "check-format: $CLANG_FORMAT not found" >&2
    exit 2
fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
fi
bad=0
for f in "${files[@]}"; do
    if ! "$CLANG_FORMAT" --dry-run --Werror "$f" > /dev/null 2>&1; then
        echo "not formatted: $f"
        bad=$((bad + 1))
    fi
done
if [ "$bad" -gt 0 ]; then
    echo "check-format: $bad of ${#files[@]} files need clang-format -i" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
