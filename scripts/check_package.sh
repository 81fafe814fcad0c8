#!/usr/bin/env bash
# Builds the Debian package from the release tree and checks what it ships:
# the menu entry, the AppStream metadata and the package itself pass their
# validators; its dependencies are satisfiable here; installed by dpkg into a
# scratch root, the program starts offscreen with --simulate, shows the
# simulated monitor's frequency, keeps its settings and library in the
# per-user folder, and ends cleanly on SIGTERM.
#   check_package.sh [release build dir]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bash scripts/setup_package.sh
# Configured again with the package asked for, so that the tree sees the tools
# installed since it was configured, or stops here if one is missing.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DVZR_WERROR=ON -DVZR_PACKAGE=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZR_WERROR=ON -DVZR_PACKAGE=ON >/dev/null
fi
cmake --build "$build" >/dev/null

scratch=$(mktemp -d /tmp/vzr-package.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

# The icon is made by its script: what is committed is what the script draws.
python3 tools/icon/make_icon.py "$scratch/icons"
diff -r "$scratch/icons" packaging/icons >/dev/null ||
  fail "packaging/icons differs from what tools/icon/make_icon.py draws: run it and commit"

rm -f "$build"/vzr_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  fail "cpack failed"
}
deb=$(ls "$build"/vzr_*.deb)
echo "package: $deb, $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends

# What the package ships, checked where it lies in the package.
dpkg-deb -x "$deb" "$scratch/content"
desktop-file-validate "$scratch"/content/usr/share/applications/*.desktop
appstreamcli validate --no-net "$scratch"/content/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error,warning "$deb"

# Every dependency can be met from this machine's package sources.
apt-get install --simulate --no-install-recommends "$(realpath "$deb")" >"$scratch/apt.log" 2>&1 || {
  cat "$scratch/apt.log" >&2
  fail "the dependencies cannot be met"
}

# Installed by dpkg into a root of its own; the libraries are the machine's.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# (dpkg warns here that the dependencies are missing from the scratch root.)
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" \
  >"$scratch/dpkg.log" 2>&1 || {
  cat "$scratch/dpkg.log" >&2
  fail "dpkg could not install the package"
}
[ -x "$root/usr/bin/vzr" ] || fail "vzr is not installed"
"$root/usr/bin/vzr" --version | grep -qx "vzr $(dpkg-deb -f "$deb" Version)" ||
  fail "vzr --version does not give the package's version"

# The installed program, as an operator of its own (a fresh home), read from
# inside by the window probe.
home=$scratch/home
mkdir -p "$home"
report=$scratch/report
env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
  QT_PLUGIN_PATH="$(realpath "$build")/probe" QT_QPA_GENERIC_PLUGINS=vzrprobe \
  VZR_PROBE_OUT="$report" VZR_PROBE_SECONDS=1 \
  "$root/usr/bin/vzr" --simulate >"$scratch/vzr.log" 2>&1 &
pid=$!
for _ in $(seq 150); do
  [ -s "$report" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$report" ] || {
  cat "$scratch/vzr.log" >&2
  fail "the installed program showed no frequency within 15 s"
}
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "vzr ended with status $status on SIGTERM"
cat "$report"
frequency=$(sed -n 's/^last=//p' "$report")
# The simulated crystal starts at 6 MHz and loses frequency as it deposits.
awk -v f="$frequency" 'BEGIN { exit !(f > 5900000 && f <= 6000000) }' ||
  fail "frequency '$frequency' Hz is not the simulated monitor's"

data=$home/.local/share/vzr
[ "$(cat "$data/RIX.ini")" = $'1.75\r' ] || fail "K was not kept in $data/RIX.ini"
for f in "$root"/usr/share/vzr/*; do
  cmp -s "$f" "$data/$(basename "$f")" || fail "$(basename "$f") was not seeded into $data"
done
[ "$(ls "$root/usr/bin")" = $'vzr\nvzr-sim' ] || fail "the program wrote beside itself in /usr/bin"
echo "package check: passed"
