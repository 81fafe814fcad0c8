#!/usr/bin/env bash
# Checks that every include in src/ points down the layers:
#   gui -> app -> features (link, editor, plots, run, library, files, runlog, plant, crystal)
#   -> io -> window -> state -> base
# Features may use each other; nothing below app may include app/ or gui/,
# and the file layer (io) includes no feature.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    base) echo 0 ;;
    state) echo 1 ;;
    window) echo 2 ;;
    io) echo 3 ;;
    link | editor | plots | run | library | files | runlog | plant | crystal) echo 4 ;;
    app) echo 5 ;;
    gui) echo 6 ;;
    *) echo -1 ;;
  esac
}

status=0
while IFS= read -r file; do
  from=${file#src/}
  from=${from%%/*}
  from_rank=$(rank "$from")
  [ "$from_rank" -lt 0 ] && continue
  while IFS= read -r target; do
    to=${target%%/*}
    to_rank=$(rank "$to")
    [ "$to_rank" -lt 0 ] && continue
    if [ "$to_rank" -gt "$from_rank" ]; then
      echo "$file includes \"$target\": $from must not depend on $to" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -co --exclude-standard -- 'src/*.h' 'src/*.cpp')
exit $status
