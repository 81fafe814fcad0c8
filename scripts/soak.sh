#!/usr/bin/env bash
# The soak on demand: the whole program against the simulated monitor with
# faults at random, for as long as asked, reporting CPU, memory and polls
# every ten minutes and a summary at the end.
#   soak.sh [LENGTH] [--seed S]    LENGTH as 8h, 90m or 600 (seconds); default 2h
# The log goes to build/soak-<date>.log too. Exit status 1 when anything was
# violated (a display no frame gave, missed polls, a box, a stall).
set -euo pipefail
cd "$(dirname "$0")/.."
length=${1:-2h}
shift || true
case "$length" in
  *h) seconds=$((${length%h} * 3600)) ;;
  *m) seconds=$((${length%m} * 60)) ;;
  *s) seconds=${length%s} ;;
  *) seconds=$length ;;
esac
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null
log=build/soak-$(date +%Y%m%d-%H%M%S).log
echo "soak of $seconds s, log in $log"
QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 build/release/tests/vzr_soak --seconds "$seconds" \
  --every 600 "$@" 2>&1 | grep --line-buffered -v '^QStandardPaths' | tee "$log"
exit "${PIPESTATUS[0]}"
