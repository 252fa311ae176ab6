#!/usr/bin/env bash
# Installs Solenix into a temporary prefix, builds the demo against the
# installed tree as an application would (examples/installed) and runs it.
# Usage: scripts/check-install.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d /tmp/slxinstall.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
cmake -S examples/installed -B "$prefix/demo-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$prefix/demo-build"
"$prefix/demo-build/slxdemo"
