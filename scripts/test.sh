#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test:
# the format and layer checks, clang-tidy, the normal build, the sanitizer build (ASan +
# UBSan), the fuzz targets for a fixed number of runs each, the Debian package
# and its installed program, and the Windows cross-build of the core with its
# tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every package any step needs is installed before the first configure: a
# build tree keeps what its configure found, and would not see a tool
# installed later.
bash scripts/setup.sh
bash scripts/setup_package.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== format check"
bash scripts/format.sh --check

echo "== include layers"
bash scripts/check_layers.sh

echo "== release build and tests"
bash scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== clang-tidy over the core and the Qt layer"
bash scripts/tidy.sh build/release

echo "== Release build (-O3), as a distributor's plain configure makes it, warnings as errors"
cmake -S . -B build/plain-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVZR_WERROR=ON >/dev/null
cmake --build build/plain-release

echo "== sanitizer build and tests"
bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== fuzz targets (libFuzzer, ASan + UBSan), a fixed number of runs each"
bash scripts/fuzz.sh --ci

echo "== Debian package"
bash scripts/check_package.sh build/release

echo "== Windows cross-build of the core, tests under Wine"
bash scripts/check_windows.sh build/windows
