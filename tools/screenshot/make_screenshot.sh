#!/usr/bin/env bash
# Makes docs/screenshot.png: the real program's main window on a virtual X
# server during a simulated run. The window probe (a toolkit plugin, see
# tests/probe) loads tools/screenshot/demo.vzr through the File menu, presses
# the run button, and takes the picture after VZR_SECONDS (default 30) of
# deposition on the simulated monitor.
#   tools/screenshot/make_screenshot.sh [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-docs/screenshot.png}")
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null
data=$(mktemp -d /tmp/vzr-screenshot.XXXXXX)
trap 'rm -rf "$data"' EXIT
cp data/* "$data/"
report=$data/report
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  QT_PLUGIN_PATH="$PWD/build/release/probe" QT_QPA_GENERIC_PLUGINS=vzrprobe \
  VZR_PROBE_LOAD="$PWD/tools/screenshot/demo.vzr" VZR_PROBE_RUN=1 \
  VZR_PROBE_SECONDS="${VZR_SECONDS:-30}" VZR_PROBE_GRAB="$out" VZR_PROBE_OUT="$report" \
  sh -c 'build/release/vzr --simulate --data-dir "$0" & pid=$!
    while [ ! -s "$1" ] && kill -0 $pid 2>/dev/null; do sleep 0.2; done
    kill -TERM $pid; wait $pid' "$data" "$report"
cat "$report"
echo "picture: $out"
