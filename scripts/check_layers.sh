#!/usr/bin/env bash
# Checks that every include in src/ points down the layers:
#   gui -> app -> sim -> features -> io, endpoint -> window -> state -> base
# where the features go in steps, each using only those before it:
#   resume -> records -> files, library -> editor -> run -> link, plots, crystal, runlog, plant
# (endpoint, the time to go and the threshold alert, is the features' first
# step: the receive path in link uses it; it uses neither io nor the others)
# A file may include its own room and rooms of a lower rank, never another
# room of its own rank; io uses base only, and only app and gui use plant
# (the one room that sees the MQTT library's header); sim, the simulated
# monitor that the Qt layer starts for --simulate, is used by gui only. The
# build refuses the
# same for what each room's sources compile (vzr_layer in CMakeLists.txt);
# this checks every header as well, whose includes the compiler sees only
# from the rooms that include it, where more may be in reach.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    base) echo 0 ;;
    state) echo 1 ;;
    window) echo 2 ;;
    io | endpoint) echo 3 ;;
    link | plots | crystal | runlog | plant) echo 4 ;;
    run) echo 5 ;;
    editor) echo 6 ;;
    files | library) echo 7 ;;
    records) echo 8 ;;
    resume) echo 9 ;;
    sim) echo 10 ;;
    app) echo 11 ;;
    gui) echo 12 ;;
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
    [ "$to" = "$from" ] && continue
    to_rank=$(rank "$to")
    [ "$to_rank" -lt 0 ] && continue
    if [ "$to_rank" -ge "$from_rank" ] || { [ "$from" = io ] && [ "$to" != base ]; } ||
      { [ "$to" = plant ] && [ "$from_rank" -lt "$(rank app)" ]; }; then
      echo "$file includes \"$target\": $from must not depend on $to" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -co --exclude-standard -- 'src/*.h' 'src/*.cpp')
exit $status
