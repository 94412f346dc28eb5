#!/usr/bin/env bash
# Fails when a source includes a header of a layer it may not use.
# The library's layers, lowest first: diag math track tracker algo interface;
# each may include its own and the ones below it. The host tools' folders
# (tools/<folder>, included as "<folder>/X.h") may use only what the table
# below lists; none of them includes the library's layers.
# Usage: check_include_layers.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_include_layers.sh SOURCE_DIR}"

declare -A may_use=(
  [diag]="diag"
  [math]="diag math"
  [track]="diag math track"
  [tracker]="diag math track tracker"
  [algo]="diag math track tracker algo"
  [interface]="diag math track tracker algo interface"
  [tools/common]="common"
  [tools/mot]="common mot"
  [tools/eval]="common mot eval"
  [tools/pictures]="common mot eval pictures"
  [tools/host]="common host"
  [tools/dump]="common dump"
  [tools/report]="common mot eval pictures dump report"
  [tools/replay]="common mot eval pictures report host replay"
  [tools/programs]="common mot eval pictures report host dump replay"
)

status=0
for folder in "${!may_use[@]}"; do
  [ -d "$folder" ] || { echo "no folder $folder"; status=1; continue; }
  allowed=" ${may_use[$folder]} "
  while IFS=: read -r file line text; do
    included=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
    if [[ "$allowed" != *" $included "* ]]; then
      echo "$file:$line: $folder may not include $included: $text"
      status=1
    fi
  done < <(grep -Hn -E '#include "[a-z]+/' "$folder"/*.cpp "$folder"/*.c "$folder"/*.h 2>/dev/null || true)
done
# Every tools folder is in the table.
for folder in tools/*/; do
  folder=${folder%/}
  [ -n "${may_use[$folder]+set}" ] || { echo "$folder is not in the layer table"; status=1; }
done
exit $status
