#!/usr/bin/env bash
# Builds SDL2 for 64-bit Windows from Debian's own source package, with mingw-w64, into PREFIX:
#   build-sdl2-windows.sh WORK_DIR PREFIX
# The source comes through apt (a deb-src entry made from this machine's own apt sources when it
# has none); no prebuilt binary is fetched. PREFIX/.done marks a finished build, so a rebuild of
# the tree does not redo it.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work=$1
prefix=$2
if [[ -f "$prefix/.done" ]]; then exit 0; fi
mkdir -p "$work" "$prefix"
work=$(cd "$work" && pwd)
prefix=$(cd "$prefix" && pwd)

# apt-get source needs deb-src entries: the same archives as the machine's deb entries.
have_sources() { apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; }
if ! have_sources; then
  list=/etc/apt/sources.list.d/vellumar-deb-src.sources
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f "$f" && "$f" != "$list" ]] || continue
      sed -n 's/^Types:.*\bdeb\b.*/Types: deb-src/p; /^Types:/!p' "$f"
      echo
    done
  } >"$list.new"
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/vellumar-deb-src.list
  fi
  mv "$list.new" "$list"
  apt-get update -qq
fi

cd "$work"
if ! compgen -G "libsdl2-2*/CMakeLists.txt" >/dev/null; then
  rm -rf libsdl2-2* libsdl2_*
  apt-get source -qq libsdl2
fi
src=$(compgen -G "libsdl2-2*/CMakeLists.txt" | head -n1)
src=${src%/CMakeLists.txt}

cmake -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF >"$work/configure.log"
cmake --build "$work/build" -j"${VELLUMAR_JOBS:-8}" >"$work/build.log"
cmake --install "$work/build" >"$work/install.log"
touch "$prefix/.done"
