#!/usr/bin/env bash
# Installs Solenix into a temporary prefix and builds against it as an
# application would: the template of examples/installed (copied out of the
# tree first, so it can reach nothing of the source tree) is built and run on
# a new database file, and every installed header is compiled on its own.
# Usage: scripts/check-install.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d /tmp/slxinstall.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
cp -r examples/installed "$prefix/app"
cmake -S "$prefix/app" -B "$prefix/app-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$prefix/app-build"
"$prefix/bin/slxdbinit" "$prefix/app.db" > /dev/null
"$prefix/app-build/app" "$prefix/app.db"
cmake -S scripts/installed-headers -B "$prefix/headers-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$prefix/headers-build"
echo "check-install: the template built and ran, every installed header compiles"
