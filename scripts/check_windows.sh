#!/usr/bin/env bash
# Cross-builds the Qt-free core and its tests for 64-bit Windows with
# MinGW-w64 (GoogleTest built from Debian's sources) and runs the tests under
# Wine, so that the Windows code paths are compiled and exercised.
#   check_windows.sh [build dir]   (default build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/windows}
bash scripts/setup_package.sh

cmake -S . -B "$dir" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVZR_WERROR=ON -DVZR_CORE_ONLY=ON -DVZR_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
cmake --build "$dir"

# A Wine prefix of the build's own; no display, no add-ons to fetch, no chatter.
export WINEPREFIX=$PWD/$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
ctest --test-dir "$dir" --output-on-failure
