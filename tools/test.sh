#!/usr/bin/env bash
# Builds and runs every test: the sanitizer run, the fuzz runs, the suite on the portable pixel
# paths, then the whole suite (last, so the output ends with ctest's summary).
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

cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
# The same tests on the portable twins of the vector pixel paths. The window and browser runs
# are left out: they draw through the same screen code that the other tests run.
echo "== Whole suite on the portable pixel paths (VELLUMAR_PORTABLE=1) =="
VELLUMAR_PORTABLE=1 ctest --preset default -j"$jobs" -LE no-sanitizer

echo "== Whole suite =="
ctest --preset default -j"$jobs"
