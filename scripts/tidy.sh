#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source of src/, the
# core and the Qt layer, with the compile commands of a build tree; fails on
# any finding.
#   tidy.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build it first" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run-clang-tidy-14 -p "$build" -quiet -j "$(nproc)" "$PWD/src/" >"$out" 2>&1 || true
# Colour codes off, each finding once (a header's finding shows with every
# source that includes it).
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "clang-tidy: $(echo "$findings" | wc -l) finding(s)" >&2
  exit 1
fi
echo "clang-tidy: no findings"
