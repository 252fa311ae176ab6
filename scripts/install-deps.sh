#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ make libgtest-dev libgmock-dev libsqlite3-dev libbenchmark-dev clang libclang-rt-14-dev clang-format python3)
missing=()
pkgs+=(doxygen)  # make docs
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing build packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
