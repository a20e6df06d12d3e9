#!/usr/bin/env bash
# Builds and runs every test: the sanitizer run, the fuzz runs, then the whole suite (last, so
# the output ends with ctest's summary).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/setup-windows.sh  # the Windows build and its tests under wine
jobs=$(nproc)

# The browser test's Node packages, in the build tree it runs from.
if [[ -f tests/web/package.json ]]; then
  mkdir -p build
  VELLUMAR_BUILD_DIR=build tests/scripts/web_browser.sh --packages-only
fi

echo "== Sanitizer run (AddressSanitizer, UndefinedBehaviorSanitizer) =="
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs" -LE no-sanitizer

if [[ -x tools/fuzz.sh ]]; then
  echo "== Fuzz runs =="
  tools/fuzz.sh "${VELLUMAR_FUZZ_SECONDS:-30}"
fi

echo "== Whole suite =="
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"
