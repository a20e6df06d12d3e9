#!/usr/bin/env bash
# The window host is a module loaded on demand: the executable itself does not link SDL, a
# headless run works without the module, and a missing module is a clear failure, not a crash.
set -euo pipefail
binary=${VELLUMAR_BINARY:?}
module="$(dirname "$binary")/libvellumar_window.so"
if [[ ! -f $module ]]; then
  echo "skipped: this build has no window module"
  exit 77
fi
# ldd's output is read whole: grep -q would stop reading early and, under pipefail, the
# SIGPIPE of ldd would fail the pipeline at random.
binary_libs=$(ldd "$binary")
module_libs=$(ldd "$module")
if [[ $binary_libs == *libSDL2* ]]; then
  echo "FAIL: the executable links SDL itself"; exit 1
fi
[[ $module_libs == *libSDL2* ]] || { echo "FAIL: the module does not link SDL"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In a bin directory of its own, so that the module directory it looks in next,
# ../lib/vellumar, is this test's own too.
mkdir "$work/bin"
cp "$binary" "$work/bin/vellumar"
cd "$work/bin"
out=$(./vellumar --headless --keys 'Enter F10')
[[ $out == *"Until next time..."* ]] || { echo "FAIL: headless run without the module: $out"; exit 1; }
status=0
err=$(DISPLAY=:99 ./vellumar 2>&1 >/dev/null) || status=$?
if [[ $status -ne 1 || $err != *"window host could not be loaded"* ]]; then
  echo "FAIL: a missing module gave status $status and: $err"; exit 1
fi
echo "ok"
