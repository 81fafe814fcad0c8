#!/usr/bin/env bash
# Installs the Debian packages that only the package check and the Windows
# cross-build need (cpack's tools, the validators, MinGW-w64, Wine).
# Safe to run again: packages already present are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(dpkg-dev file lintian desktop-file-utils appstream python3
  g++-mingw-w64-x86-64-posix wine64)

bash scripts/install_missing.sh "${packages[@]}"
