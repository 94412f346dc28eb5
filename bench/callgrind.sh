#!/usr/bin/env bash
# Instructions per steady frame of a scene, counted by valgrind's callgrind
# on the host build: two runs of different lengths, their difference divided
# by the extra frames, so start-up and warm-up cancel out. Repeatable for the
# same binary, inputs and environment.
# Usage: bench/callgrind.sh [scene, default fortyfive] [build dir, default build/host]
set -euo pipefail
cd "$(dirname "$0")/.."
scene=${1:-fortyfive}
build=${2:-build/host}
runner=$build/bench/bench_frames
if [ ! -x "$runner" ]; then
  cmake --build "$build" --target bench_frames >/dev/null
fi
short=600
long=1600
count() {
  local frames=$1 out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$runner" "$scene" "$frames" \
    >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
  rm -f "$out"
}
a=$(count $short)
b=$(count $long)
per=$(( (b - a) / (long - short) ))
echo "scene $scene: $per instructions per frame (callgrind, frames $short..$long of $runner)"
