#!/usr/bin/env bash
# Builds the desktop program and starts it in the caller's current directory, so that reports
# and screenshots land there (arguments are passed on to vellumar).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$repo"
  tools/setup-debian.sh --minimal
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$(nproc)" --target vellumar
) >&2
exec "$repo/build/vellumar" "$@"
