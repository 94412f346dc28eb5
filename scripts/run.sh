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
root=$(cd "$(dirname "$0")/.." && pwd)

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
# The main command's own preset and build tree (build/run): the library and
# the tools only, with warnings left as warnings so that a newer compiler's
# new warning cannot stop it; build/host keeps its tests and its -Werror.
(
  cd "$root"
  bash scripts/deps.sh build >&2
  cmake --preset run >/dev/null
  cmake --build --preset run -j "$jobs" >&2
)
# The replay runs where the command was given, so that the paths given to
# it mean what they meant there; its default output stays in the checkout.
out=$root/build/replay
[ "$PWD" = "$root" ] && out=build/replay
exec "$root/build/run/tools/veduz-replay" -o "$out" "$@"
