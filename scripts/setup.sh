#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need
# (scripts/run.sh installs only these). help2man is among them: a release
# tree makes the manual pages, and its configure fails without it. The
# Modbus tests' client, python3-pymodbus, imports python3-serial-asyncio,
# which that package only recommends. The MQTT tests make a throw-away TLS
# authority with the openssl program.
# Safe to run again: packages already present are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 xvfb xauth
  clang-format clang-tidy-14 clang-14 libclang-rt-14-dev libmosquitto-dev mosquitto openssl help2man
  libmodbus-dev mbpoll python3-pymodbus python3-serial-asyncio)

bash scripts/install_missing.sh "${packages[@]}"
