#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset (clang, ASan + UBSan) and
# runs each for a bounded time, starting from its seed corpus in
# tests/fuzz/corpus/<target>/. New inputs go to a scratch copy; an input that
# fails is kept in build/fuzz/artifacts/ and the script fails.
# Usage: scripts/run-fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [seconds per target]" >&2; exit 2 ;;
esac

# Every target of tests/fuzz/CMakeLists.txt.
targets=(secure_format_fuzz mot_algo_fuzz mot_algo_debug_fuzz result_json_fuzz mot_fields_fuzz
         mot_text_fuzz dump_reader_fuzz binding_fuzz)

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"

# mot_algo_debug_fuzz mounts its own dump directory at /data in a private
# mount namespace (as root), making an empty /data where there is none;
# libFuzzer ends without cleaning up, so it is removed here.
[ -e /data ] && data_existed=1 || data_existed=0
scratch=$(mktemp -d)
cleanup() {
  rm -rf "$scratch"
  if [ "$data_existed" = 0 ]; then rmdir /data 2>/dev/null || true; fi
}
trap cleanup EXIT
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"

for target in "${targets[@]}"; do
  echo "==== $target: ${seconds}s ===="
  mkdir -p "$scratch/$target"
  if [ -d "tests/fuzz/corpus/$target" ]; then
    cp -r "tests/fuzz/corpus/$target/." "$scratch/$target/"
  fi
  # The readers' targets write the files they read under TMPDIR.
  mkdir -p "$scratch/tmp-$target"
  TMPDIR="$scratch/tmp-$target" "build/fuzz/tests/fuzz/$target" \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" \
    "$scratch/$target"
done
echo "Fuzz targets ran ${seconds}s each without a failure: ${targets[*]}."
