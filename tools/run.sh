#!/usr/bin/env bash
# Builds the desktop program and starts it (arguments are passed on to vellumar).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh --minimal
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target vellumar
exec build/vellumar "$@"
