#!/usr/bin/env bash
# The browser build: builds the web folder when needed, then checks it in headless Chromium against
# the headless desktop program (screens, report bytes, demo, keys; the site from a folder, offline,
# at every screen size, by touch, with links), and the key translation table.
set -euo pipefail

src=${VELLUMAR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
if ! command -v emcc >/dev/null 2>&1 || [[ ! -f $toolchain ]]; then
  echo "SKIPPED: the emscripten toolchain is missing (emcc and $toolchain);" \
    "install Debian's emscripten package to build and test the browser version" >&2
  exit 77
fi

fail() {
  echo "web_browser: $*" >&2
  exit 1
}
[[ -n ${VELLUMAR_BINARY:-} && -x $VELLUMAR_BINARY ]] ||
  fail "VELLUMAR_BINARY must name the built desktop program (it gives the reference screens)"
command -v node >/dev/null 2>&1 || fail "node is needed (Debian: nodejs)"
command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
  [[ -n ${CHROMIUM:-} ]] || fail "no Chromium on PATH (Debian: chromium)"

# The web preset's build folder; a lock keeps two test runs from building it at once.
web_build=$src/build-web
mkdir -p "$web_build"
exec 9>"$web_build/.test-lock"
flock 9
(
  cd "$src"
  cmake --preset web >/dev/null
  cmake --build --preset web -j"$(nproc)" >"$web_build/build.log" 2>&1 ||
    { tail -n 40 "$web_build/build.log" >&2; exit 1; }
) || fail "the browser build failed"
site=$web_build/site
for f in index.html vellumar.js vellumar.wasm vellumar.wasm.js vellumar_host.js key_translation.js sw.js manifest.webmanifest \
  icons/vellumar-192.png icons/vellumar-512.png; do
  [[ -f $site/$f ]] || fail "the browser build did not make $site/$f"
done

cd "$src/tests/web"
if [[ ! -d node_modules/playwright-core ]]; then
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci in tests/web failed"
fi
VELLUMAR_SITE_DIR=$site node --test --test-concurrency=1 ./*.test.mjs
