#!/usr/bin/env bash
# X protocol errors never end the window session, neither while SDL runs nor while it closes
# its display: the window host's own test of it, on a virtual X server.
set -euo pipefail
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools
tests="${VELLUMAR_BUILD_DIR:?}/test_sdl"
if [[ ! -x $tests ]]; then
  echo "skipped: this build has no window tests"
  exit 77
fi
trap stop_desktop EXIT
start_xvfb
status=0
out=$("$tests" --gtest_filter='XErrors.*' 2>&1) || status=$?
((status == 0)) || fail "exit status $status: $out"
[[ $out == *"[  PASSED  ] 1 test."* && $out != *"[  SKIPPED ]"* ]] ||
  fail "the X error test did not run on the virtual display: $out"
echo ok
