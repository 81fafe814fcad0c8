#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Without arguments
# the program talks to its built-in simulated monitor on port 1; pass your own
# arguments (e.g. --port 1=/dev/ttyUSB0) to talk to a real monitor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--simulate)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program on a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/release/vzr "${args[@]}"
fi
exec build/release/vzr "${args[@]}"
