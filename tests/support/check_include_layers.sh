#!/usr/bin/env bash
# Fails when a library source includes a header of a layer above its own.
# Layers, lowest first: diag math track tracker algo interface; each may
# include its own and the ones below it.
# Usage: check_include_layers.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_include_layers.sh SOURCE_DIR}"
layers=(diag math track tracker algo interface)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}
status=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  while IFS=: read -r file line text; do
    included=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
    target=$(rank "$included")
    if [ "$target" -gt "$own" ]; then
      echo "$file:$line: $layer includes the higher layer $included: $text"
      status=1
    fi
  done < <(grep -Hn -E '#include "[a-z]+/' "$layer"/*.cpp "$layer"/*.h 2>/dev/null || true)
done
exit $status
