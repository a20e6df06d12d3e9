#!/usr/bin/env bash
# Installs, from Debian's packages, what the Windows build and its tests need: the mingw-w64
# cross compiler, wine to run the result, NSIS for the installer, zip, what fetching SDL2's
# source package takes, and GoogleTest's source, which the Windows tests are built with.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/debian-packages.sh"

packages=(
  cmake g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip unzip dpkg-dev python3 xvfb xauth xdotool x11-utils googletest
)
# NSIS makes 32-bit installers: wine runs them with its 32-bit half, from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
packages+=(wine32:i386)

install_missing_packages "${packages[@]}"
