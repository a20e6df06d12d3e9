#!/usr/bin/env bash
# The window's --record onto the kinds of target that matter: a file replaced with its mode kept,
# a hard link written in place, a device or a FIFO without reader refused at the end with status 1,
# and a place that cannot take a file refused before the window opens; and a window session under
# a 256 KB stack.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
start_xvfb


session() {  # target: a window session of F10 alone, recorded to the target
  start_vellumar window --seed 5 --record "$1"
  keys F10
  wait_exit
}

echo "== an existing file, mode 640: replaced whole, mode kept"
echo old >kept.keys && chmod 640 kept.keys
inode=$(stat -c %i kept.keys)
session kept.keys
[[ $vellumar_status -eq 0 ]] || fail "status $vellumar_status: $(cat window.err)"
grep -q '^# seed 5$' kept.keys || fail "the record is not in the file: $(cat kept.keys)"
[[ $(stat -c %a kept.keys) == 640 ]] || fail "mode $(stat -c %a kept.keys), wanted 640"
[[ $(stat -c %i kept.keys) != "$inode" ]] || fail "the file was not replaced"

echo "== a file with another hard link: written in place, the link kept"
echo old >linked.keys && ln linked.keys other.keys
inode=$(stat -c %i linked.keys)
session linked.keys
[[ $vellumar_status -eq 0 ]] || fail "status $vellumar_status: $(cat window.err)"
[[ $(stat -c %i linked.keys) == "$inode" && $(stat -c %h linked.keys) == 2 ]] ||
  fail "the hard link was split"
cmp -s linked.keys other.keys && grep -q '^# seed 5$' other.keys || fail "the link misses the record"

echo "== a device that is full, a FIFO without reader: status 1 and a message at the end"
mkfifo nobody-reads.keys
for target in /dev/full nobody-reads.keys; do
  session "$target"
  [[ $vellumar_status -eq 1 ]] || fail "$target: status $vellumar_status, wanted 1"
  grep -q "cannot write the key record \"$target\"" window.err || fail "$target: $(cat window.err)"
done
[[ -p nobody-reads.keys && -c /dev/full ]] || fail "a target was removed"

echo "== a whole window session under a 256 KB stack, its F12 screen and record written"
(
  ulimit -s 256
  start_vellumar small --seed 5 --record small.keys
  keys Return F2
  type_text 'sin(x)'
  keys Return
  wait_settled
  keys F12 F10
  wait_exit
  [[ $vellumar_status -eq 0 ]] || fail "status $vellumar_status: $(cat small.err)"
) || exit 1
[[ -s vellumar-000.png ]] && grep -q '^# seed 5$' small.keys || fail "the small-stack outputs"

echo "== a missing folder, a directory: refused before the window opens"
mkdir folder.keys
for target in missing/record.keys folder.keys; do
  status=0
  "$VELLUMAR_BINARY" --record "$target" >/dev/null 2>err.txt || status=$?
  [[ $status -eq 2 ]] || fail "$target: status $status, wanted 2"
  grep -q "cannot write the key record \"$target\"" err.txt || fail "$target: $(cat err.txt)"
done
[[ -d folder.keys && ! -e missing ]] || fail "a refused target changed"
echo ok
