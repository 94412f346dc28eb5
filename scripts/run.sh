#!/usr/bin/env bash
# The main command: builds libVeDuz.so and the host tools, then replays the
# built-in scene (people, cats and dogs walking, crossing and hiding each
# other, seen by a noisy detector) through the library as a camera host
# does. Prints the run's summary, the tracking metrics against the scene's
# ground truth and where the result files and the track timeline (SVG) were
# written. Extra arguments go to veduz-replay (see --help), for example a
# MOTChallenge sequence directory.
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: one per core).
# The build's progress goes to standard error, the results alone to standard
# output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build >&2

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
# Warnings stay warnings here: a newer compiler's new warning must not stop
# the main command (the development and CI presets turn them into errors).
cmake --preset host -DVEDUZ_BUILD_TESTS=OFF -DVEDUZ_BUILD_BENCH=OFF -DVEDUZ_WERROR=OFF >/dev/null
cmake --build --preset host -j "$jobs" --target veduz-replay veduz-dump veduz-version >&2
exec ./build/host/tools/veduz-replay -o build/replay "$@"
