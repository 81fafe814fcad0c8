#!/usr/bin/env bash
# Installs the built package on a fresh Debian 12 machine - a minimal root
# made by debootstrap - as an operator would (apt-get install ./vzr_*.deb),
# times the install, and starts the installed program there offscreen with
# --simulate, read by the window probe. Downloads about 100 MB from the
# package archive debootstrap uses by default, so it is not part of CI.
# Needs root.
#   fresh_install.sh [root dir]   (default: a new one under /tmp; kept, so a
#                                  second run starts from the same fresh root)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "fresh_install.sh needs root (debootstrap, chroot)" >&2; exit 2; }
root=${1:-/tmp/vzr-fresh-root}
deb=$(ls build/release/vzr_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "no package: run scripts/check_package.sh first" >&2; exit 2; }
bash scripts/install_missing.sh debootstrap

if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root"
fi
# Each run starts from the root as debootstrap left it.
[ -d "$root.pristine" ] || cp -a "$root" "$root.pristine"
rm -rf "$root" && cp -a "$root.pristine" "$root"

cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
mkdir -p "$root/tmp/probe/generic"
cp build/release/probe/generic/*.so "$root/tmp/probe/generic/"
# The simulated monitor needs pseudo-terminals, as on any desktop.
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
trap 'umount "$root/dev/pts" "$root/dev" "$root/proc"' EXIT

chroot "$root" apt-get update -q >/dev/null
start=$(date +%s.%N)
chroot "$root" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$root/tmp/install.log"
end=$(date +%s.%N)
echo "install: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s" \
  "($(grep -c '^Unpacking' "$root/tmp/install.log") packages unpacked)"
grep -E "^(Need to get|After this operation)" "$root/tmp/install.log" || true

chroot "$root" vzr --version
chroot "$root" sh -c 'test -f /usr/share/applications/ru.vzr50.vzr.desktop && echo "menu entry installed"'
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root QT_QPA_PLATFORM=offscreen \
  QT_PLUGIN_PATH=/tmp/probe QT_QPA_GENERIC_PLUGINS=vzrprobe VZR_PROBE_OUT=/tmp/report \
  sh -c 'vzr --simulate & pid=$!; i=0; while [ ! -s /tmp/report ] && [ $i -lt 150 ]; do sleep 0.1; i=$((i+1)); done; kill -TERM $pid; wait $pid; echo "vzr ended with status $?"; cat /tmp/report; ls /root/.local/share/vzr'
