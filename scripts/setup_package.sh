#!/usr/bin/env bash
# Installs the Debian packages that only the package check and the Windows
# cross-build need (validators, manual pages, MinGW-w64, Wine). Safe to run
# again: packages already present are left alone.
set -euo pipefail

packages=(dpkg-dev lintian desktop-file-utils appstream help2man python3
  g++-mingw-w64-x86-64-posix wine64)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
