#!/usr/bin/env bash
# Builds and runs every test:
#   host; AddressSanitizer + UndefinedBehaviorSanitizer; ThreadSanitizer on
#   the concurrency tests (instances on parallel threads); arm64 under
#   qemu-aarch64 (the recorded stream must come out bit for bit as on the
#   host); a clang build (the device's compiler: the same stream, and no
#   warning); the frame driver and tracker under valgrind's memcheck; and the
#   libFuzzer targets for a bounded time; and the report page in headless
#   Chromium (the "browser" test preset, on the host build).
# FUZZ_SECONDS (per target, default 20) bounds the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
bash scripts/browser-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
run_preset() {
  local preset=$1
  echo "==== $preset ===="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

run_preset host
echo "==== browser ===="
ctest --preset browser
run_preset asan
run_preset tsan
run_preset arm64
run_preset clang

echo "==== Android.bp ===="
# The platform's own Blueprint parser and formatter: a syntax error or an
# unformatted file fails here rather than in a device tree.
bpfmt_diff=$(bpfmt -d Android.bp)
if [ -n "$bpfmt_diff" ]; then
  echo "Android.bp is not formatted as bpfmt formats it:" >&2
  echo "$bpfmt_diff" >&2
  exit 1
fi

echo "==== memcheck ===="
# One process per binary: tests that need their own process skip themselves.
# The exe's own allocation functions are left alone so that the tests that
# inject allocation failures still can.
for test in tracker_test host_interface_test host_frame_driver_test algo_test; do
  echo "valgrind memcheck: $test"
  VEDUZ_LOG_STDERR=0 valgrind -q --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible \
    --soname-synonyms=somalloc=nouserintercepts \
    "build/host/tests/$test" --gtest_brief=1
done

echo "==== fuzz ===="
bash scripts/run-fuzz.sh "${FUZZ_SECONDS:-20}"

echo "All tests passed (host, browser, asan, tsan, arm64, clang, Android.bp, memcheck, fuzz)."
