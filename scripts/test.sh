#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test:
# the format and layer checks, the normal build, the sanitizer build (ASan +
# UBSan), the Debian package and its installed program, and the Windows
# cross-build of the core with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== format check"
bash scripts/format.sh --check

echo "== include layers"
bash scripts/check_layers.sh

echo "== release build and tests"
bash scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== sanitizer build and tests"
bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== Debian package"
bash scripts/check_package.sh build/release

echo "== Windows cross-build of the core, tests under Wine"
bash scripts/check_windows.sh build/windows
