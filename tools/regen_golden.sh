#!/usr/bin/env bash
# Rewrites the golden screens in tests/golden/ from the current program. Run it only when a
# change of the screens is meant, look at the new PNGs, and commit them with the change.
#   tools/regen_golden.sh [BUILD_DIR]     (default: build-golden, configured here if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-golden}"
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMAR_BUILD_SDL=OFF >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" --target test_ui
VELLUMAR_REGEN_GOLDEN=1 "$build_dir/test_ui" --gtest_filter='GoldenScreen.*'
# Check the files just written read back as they were meant to be.
"$build_dir/test_ui" --gtest_filter='GoldenScreen.*'
git status --short tests/golden
