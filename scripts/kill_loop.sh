#!/usr/bin/env bash
# The kill loop of the run records for longer than ctest runs it: the program
# killed with SIGKILL at random moments of start-up, runs and stops, on four
# run log folders at once, and every run then found in runs.csv exactly once
# (read by Python's csv module).
#   kill_loop.sh [KILLS] [SEED]    default 1000 kills, seed 33
# The same seed gives the same moments again, so a failure can be repeated.
# Exit status 1 when a run is missing or recorded twice.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
seed=${2:-33}
bash scripts/build.sh release >/dev/null
echo "kill loop: $kills kills, seed $seed"
VZR_KILLS=$kills VZR_KILL_SEED=$seed QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 \
  build/release/tests/run_records_e2e_test aHundredKillsLeaveEveryRunRecordedOnce -maxwarnings 0 2>&1 |
  grep --line-buffered -vE 'QStandardPaths|propagateSizeHints'
exit "${PIPESTATUS[0]}"
