#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine lacks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/debian-packages.sh"

packages=(
  build-essential cmake g++ pkg-config python3 acl gettext
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpng-dev libsdl2-dev
  console-setup-linux
  xvfb xauth xdotool x11-xkb-utils x11-utils openbox
  dpkg-dev desktop-file-utils appstream man-db lintian
  rpm rpmlint node-spdx-license-ids
  clang libclang-rt-14-dev
  emscripten node-acorn chromium
  # The window's speech, loaded only when wanted, and what its tests listen with: a
  # speech-dispatcher of their own, PulseAudio's null sink and recorder, a session bus with a
  # stand-in accessibility service.
  espeak-ng libspeechd2 speech-dispatcher speech-dispatcher-espeak-ng pulseaudio
  pulseaudio-utils dbus-daemon python3-dbus python3-gi
  g++-aarch64-linux-gnu qemu-user  # the aarch64 build of the differential tests, and its emulator
)
# Node.js may come from elsewhere than Debian (with its own npm); any working npm will do.
if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi
if [[ "${1:-}" == "--minimal" ]]; then
  # Enough to build and start the desktop program.
  packages=(build-essential cmake g++ pkg-config gettext python3 libgtest-dev libgmock-dev libpng-dev
    libsdl2-dev)
fi

install_missing_packages "${packages[@]}"
