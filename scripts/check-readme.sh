#!/usr/bin/env bash
# Checks that every file the README quotes is quoted as it stands: a line
#   <!-- quote: path/to/file -->
# is followed by a fenced block (```...```) whose lines are the file's lines.
# Usage: scripts/check-readme.sh [readme]   (default: README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
readme=${1:-README.md}
work=$(mktemp -d /tmp/slxreadme.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Each quoted block goes to work/<n>, its file's name to work/<n>.name.
awk -v dir="$work" '
    function fail(msg) { print FILENAME ":" FNR ": " msg > "/dev/stderr"; bad = 1; exit 1 }
    state == 0 && match($0, /^<!-- quote: [^ ]+ -->$/) {
        n++; name = substr($0, 13, length($0) - 16)
        print name > (dir "/" n ".name"); close(dir "/" n ".name")
        printf "" > (dir "/" n)
        state = 1; next
    }
    state == 1 { if ($0 !~ /^```/) fail("no fenced block after the quote marker"); state = 2; next }
    state == 2 && /^```$/ { close(dir "/" n); state = 0; next }
    state == 2 { print >> (dir "/" n); next }
    END { if (!bad && state != 0) { print FILENAME ": a quoted block is not closed" > "/dev/stderr"; exit 1 } }
' "$readme"
count=0 bad=0
for name_file in "$work"/*.name; do
    [ -e "$name_file" ] || break
    name=$(cat "$name_file")
    count=$((count + 1))
    if [ ! -f "$name" ]; then
        echo "check-readme: $readme quotes $name, which does not exist" >&2
        bad=$((bad + 1))
    elif ! diff -u "$name" "${name_file%.name}" > "$work/diff"; then
        echo "check-readme: $readme quotes $name differently from the file:" >&2
        cat "$work/diff" >&2
        bad=$((bad + 1))
    fi
done
if [ "$bad" -gt 0 ]; then
    echo "check-readme: $bad of $count quotes differ from their files" >&2
    exit 1
fi
echo "check-readme: $count quotes match their files"
