#!/usr/bin/env bash
# Configures and builds one build tree: build.sh [release|debug|asan] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) dir=build/release; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  debug) dir=build/debug; args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  asan) dir=build/asan; args=(-DCMAKE_BUILD_TYPE=Debug -DVZR_SANITIZE=ON -DVZR_BENCH=OFF) ;;
  *) echo "usage: $0 [release|debug|asan]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja -DVZR_WERROR=ON "${args[@]}" "$@" >/dev/null
cmake --build "$dir"
