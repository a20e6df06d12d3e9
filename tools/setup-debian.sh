#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine lacks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/debian-packages.sh"

packages=(
  build-essential cmake g++ pkg-config python3 acl
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpng-dev libsdl2-dev
  console-setup-linux
  xvfb xauth xdotool x11-xkb-utils x11-utils openbox
  dpkg-dev desktop-file-utils appstream man-db lintian
  rpm rpmlint node-spdx-license-ids
  clang libclang-rt-14-dev
  emscripten node-acorn chromium
  espeak-ng libspeechd2  # the window's speech, loaded only when wanted; its test speaks to a file
  g++-aarch64-linux-gnu qemu-user  # the aarch64 build of the differential tests, and its emulator
)
# Node.js may come from elsewhere than Debian (with its own npm); any working npm will do.
if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi
if [[ "${1:-}" == "--minimal" ]]; then
  # Enough to build and start the desktop program.
  packages=(build-essential cmake g++ pkg-config libgtest-dev libgmock-dev libpng-dev libsdl2-dev)
fi

install_missing_packages "${packages[@]}"
