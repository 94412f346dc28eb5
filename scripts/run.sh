#!/usr/bin/env bash
# Builds the library and its host tools and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset host -DVEDUZ_BUILD_TESTS=OFF -DVEDUZ_BUILD_BENCH=OFF >/dev/null
cmake --build --preset host -j "$jobs" --target veduz-version
./build/host/tools/veduz-version ./build/host/interface/libVeDuz.so
