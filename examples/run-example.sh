#!/usr/bin/env bash
# Runs one example as a user would: a new database file from slxdbinit in a
# fresh folder, the example on it, and its output compared with the one the
# README shows.   Usage: run-example.sh <slxdbinit> <example> <expected output>
set -euo pipefail
tool=$1 example=$2 expected=$3
dir=$(mktemp -d /tmp/slxexample.XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$tool" "$dir/example.db" > /dev/null
"$example" "$dir/example.db" > "$dir/out.txt"
diff -u "$expected" "$dir/out.txt"
