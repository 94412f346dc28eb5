#!/usr/bin/env bash
# Makes sure the Debian packages a command needs are installed: installs them
# when run as root, otherwise prints the exact install line and fails.
# Usage: scripts/deps.sh build|test|format|browser
set -euo pipefail

build_packages=(cmake make g++ git pkg-config libpng-dev)
test_packages=("${build_packages[@]}" libgtest-dev libgmock-dev googletest libbenchmark-dev
               g++-aarch64-linux-gnu qemu-user clang libclang-rt-14-dev valgrind
               android-liblog-dev android-libcutils-dev blueprint-tools librsvg2-bin
               python3 python3-numpy python3-pytest python3-pip python3-venv python3-build)
format_packages=(clang-format)
# Debian's own browser for the report page's tests, and a font for its text.
browser_packages=(chromium fonts-dejavu-core)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  format) wanted=("${format_packages[@]}") ;;
  browser) wanted=("${browser_packages[@]}") ;;
  *) echo "usage: $0 build|test|format|browser" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
