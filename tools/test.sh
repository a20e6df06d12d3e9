#!/usr/bin/env bash
# Builds and runs every test: the sanitizer run, the fuzz runs, then the whole suite (last, so
# the output ends with ctest's summary).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
jobs=$(nproc)

if [[ -f tests/web/package.json ]]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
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
