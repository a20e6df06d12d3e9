#!/usr/bin/env bash
# The browser build: builds the web folder when needed, then checks it in headless Chromium against
# the headless desktop program (screens, report bytes, demo, keys; the site from a folder, offline,
# at every screen size, by touch, with links), and the key translation table. The web build and
# the test's Node packages go into the build directory the test runs from (VELLUMAR_BUILD_DIR),
# never into the source tree.
# Usage: web_browser.sh [--packages-only]   (only install the Node packages, as tools/test.sh does)
set -euo pipefail

src=${VELLUMAR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

fail() {
  echo "web_browser: $*" >&2
  exit 1
}
[[ -n ${VELLUMAR_BUILD_DIR:-} && -d $VELLUMAR_BUILD_DIR ]] ||
  fail "VELLUMAR_BUILD_DIR must name the build directory the test runs from"
build=$(cd "$VELLUMAR_BUILD_DIR" && pwd)
web_build=$build/web-build
node_dir=$build/web-test-node
site=$web_build/site
# A lock keeps two runs from building or installing at once.
exec 9>"$build/web-test.lock"
flock 9

# The tests' Node packages, installed again when the lock file changes.
install_packages() {
  command -v npm >/dev/null 2>&1 || fail "npm is needed (Debian: npm)"
  mkdir -p "$node_dir"
  if ! cmp -s "$src/tests/web/package-lock.json" "$node_dir/installed-lock.json" ||
    [[ ! -d $node_dir/node_modules/playwright-core ]]; then
    cp "$src/tests/web/package.json" "$src/tests/web/package-lock.json" "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error) ||
      fail "npm ci in $node_dir failed"
    cp "$node_dir/package-lock.json" "$node_dir/installed-lock.json"
  fi
}
if [[ ${1:-} == --packages-only ]]; then
  install_packages
  exit 0
fi

if ! toolchain=$(cmake -P "$src/cmake/emscripten.cmake" 2>&1); then
  echo "SKIPPED: the emscripten toolchain is missing; install Debian's emscripten package" \
    "(or emsdk) to build and test the browser version." >&2
  echo "$toolchain" >&2
  exit 77
fi

[[ -n ${VELLUMAR_BINARY:-} && -x $VELLUMAR_BINARY ]] ||
  fail "VELLUMAR_BINARY must name the built desktop program (it gives the reference screens)"
command -v node >/dev/null 2>&1 || fail "node is needed (Debian: nodejs)"
command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
  [[ -n ${CHROMIUM:-} ]] || fail "no Chromium on PATH (Debian: chromium)"

# The web preset's build, in a folder of this build.
mkdir -p "$web_build"
(
  cd "$src"
  cmake --preset web -B "$web_build" >"$web_build/configure.log" 2>&1 ||
    { tail -n 40 "$web_build/configure.log" >&2; exit 1; }
  cmake --build "$web_build" --target vellumar_site -j"$(nproc)" >"$web_build/build.log" 2>&1 ||
    { tail -n 40 "$web_build/build.log" >&2; exit 1; }
) || fail "the browser build failed"
for f in index.html sw.js manifest.webmanifest; do
  [[ -f $site/$f ]] || fail "the browser build did not make $site/$f"
done
# The other files' names carry their hash (vellumar.0123abcdef01.wasm).
for f in vellumar.wasm vellumar.js vellumar.wasm.js vellumar_host.js key_translation.js \
  icons/vellumar-192.png icons/vellumar-512.png; do
  compgen -G "$site/${f%.*}.[0-9a-f]*.${f##*.}" >/dev/null || fail "the browser build did not make $site/$f"
done

install_packages

cd "$build"
NODE_PATH=$node_dir/node_modules VELLUMAR_SITE_DIR=$site \
  node --test --test-concurrency=1 "$src"/tests/web/*.test.mjs
