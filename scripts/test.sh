#!/usr/bin/env bash
# Builds and runs every test: host, AddressSanitizer + UndefinedBehaviorSanitizer,
# and arm64 under qemu-aarch64 (with a bit-for-bit comparison against the host).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
run_preset() {
  local preset=$1
  echo "==== $preset ===="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

run_preset host
run_preset asan
run_preset arm64
echo "All tests passed (host, asan, arm64)."
