#!/usr/bin/env bash
# Instructions per steady frame, counted by valgrind's callgrind on the host
# build, for the whole program and for MotAlgoProcess alone (callgrind's
# --toggle-collect).
#
# A benchmark scene runs twice, for two lengths; the difference divided by
# the extra frames is the cost of one steady frame, so start-up and warm-up
# cancel out. A replay (--replay SEQUENCE_DIR) runs veduz-replay once over a
# MOTChallenge sequence with the level-I result lines off and divides the
# instructions inside MotAlgoProcess by the sequence's frames.
# Repeatable for the same binary, inputs and environment. --reader
# SEQUENCE_DIR runs the same replay with level-I lines at their default and
# divides the instructions inside the MOTChallenge reader (ReadMotFile) by
# the rows of det/det.txt and gt/gt.txt, and the whole program's by the
# frames.
#
# Usage: bench/callgrind.sh [one|fifteen|fortyfive|churn|sixty|jumping,
#        default fortyfive] [build dir]
#        bench/callgrind.sh --replay SEQUENCE_DIR [build dir]
#        bench/callgrind.sh --reader SEQUENCE_DIR [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."

die() {
  echo "callgrind.sh: $*" >&2
  exit 1
}

command -v valgrind >/dev/null || die "valgrind is not installed (bash scripts/deps.sh bench)"

# Total instructions of a callgrind output file; fails when there is none.
total_of() {
  local total
  total=$(callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  [[ "$total" =~ ^[0-9]+$ ]] || die "no instruction count in $1"
  echo "$total"
}

# Runs a command under callgrind; $1 is empty (whole program) or a function
# to collect alone. Prints the instructions; fails with the command.
count() {
  local only=$1 out status=0
  shift
  out=$(mktemp)
  local collect=()
  [ -n "$only" ] && collect=(--toggle-collect="$only")
  VEDUZ_LOG_STDERR=0 valgrind --tool=callgrind "${collect[@]}" --callgrind-out-file="$out" \
    "$@" >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    rm -f "$out"
    die "'$*' failed with status $status"
  fi
  total_of "$out"
  rm -f "$out"
}

if [ "${1:-}" = "--replay" ] || [ "${1:-}" = "--reader" ]; then
  input=${2:?usage: bench/callgrind.sh $1 SEQUENCE_DIR [build dir]}
  build=${3:-build/host}
  replay=$build/tools/veduz-replay
  [ -x "$replay" ] || cmake --build "$build" --target veduz-replay >/dev/null
  [ -f "$input/seqinfo.ini" ] || die "$input is not a sequence directory (no seqinfo.ini)"
  frames=$(awk -F= '$1 == "seqLength" { gsub(/[ \r]/, "", $2); print $2 }' "$input/seqinfo.ini")
  [[ "$frames" =~ ^[1-9][0-9]*$ ]] || die "$input/seqinfo.ini gives no seqLength"
  out=$(mktemp -d)
  if [ "$1" = "--reader" ]; then
    rows=$(cat "$input/det/det.txt" "$input/gt/gt.txt" | grep -c '[^[:space:]]')
    reader=$(count 'veduz_tools::ReadMotFile*' "$replay" "$input" -o "$out" --no-progress)
    # The row's own parse, where the build has it apart (not before it had).
    fields=$(count 'veduz_tools::ReadMotFields*' "$replay" "$input" -o "$out" --no-progress \
      2>/dev/null) || fields=0
    checks=$(count '*CheckRow*' "$replay" "$input" -o "$out" --no-progress 2>/dev/null) || checks=0
    whole=$(count "" "$replay" "$input" -o "$out" --no-progress)
    rm -rf "$out"
    parse=""
    [ "$fields" -gt 0 ] && parse=", $(((fields + checks) / rows)) of them the row's numbers and checks"
    echo "reader $(basename "$input"): $((reader / rows)) instructions per row ($reader over" \
      "$rows rows of det.txt and gt.txt)$parse; whole replay $((whole / frames)) per frame" \
      "($whole)"
    exit 0
  fi
  inside=$(count MotAlgoProcess "$replay" "$input" -o "$out" --no-progress \
    --property vendor.camera.vrl.mot.logi.disable=1)
  rm -rf "$out"
  echo "replay $(basename "$input"): $((inside / frames)) instructions per frame inside" \
    "MotAlgoProcess ($inside over $frames frames, level-I lines off)"
  exit 0
fi

scene=${1:-fortyfive}
build=${2:-build/host}
case "$scene" in
  one | fifteen | fortyfive | churn | sixty | jumping) ;;
  *) die "unknown scene '$scene' (one, fifteen, fortyfive, churn, sixty or jumping)" ;;
esac
runner=$build/bench/bench_frames
[ -x "$runner" ] || cmake --build "$build" --target bench_frames >/dev/null
short=600
long=1600
per_frame() {
  local a b
  a=$(count "$1" "$runner" "$scene" "$short")
  b=$(count "$1" "$runner" "$scene" "$long")
  echo $(((b - a) / (long - short)))
}
whole=$(per_frame "")
inside=$(per_frame MotAlgoProcess)
echo "scene $scene: $inside instructions per frame inside MotAlgoProcess, $whole for the whole" \
  "program (callgrind, frames $short..$long of $runner)"
