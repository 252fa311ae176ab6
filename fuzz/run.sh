#!/usr/bin/env bash
# Runs every fuzz target of a build folder for the given seconds each, from
# the seeds in fuzz/corpus/<target>/ (new finds go to a scratch corpus, so the
# repository's seeds stay small). Usage: fuzz/run.sh <bin folder> <seconds> [extra libFuzzer flags]
set -euo pipefail
bin=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$bin")/fuzz-work
mkdir -p "$work/artifacts"
for exe in "$bin"/fuzz_*; do
  name=$(basename "$exe")
  name=${name#fuzz_}
  mkdir -p "$work/corpus/$name"
  echo "== $name: ${seconds}s"
  "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$name-" "$@" "$work/corpus/$name" "$here/corpus/$name"
done
