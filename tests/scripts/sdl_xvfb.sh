#!/usr/bin/env bash
# The desktop window under a virtual X server, typed at with real X key events: its F12 screen
# equals the headless screen of the same keys, its recorded session replays to the same screen,
# and on a Russian keyboard layout a typed Cyrillic report name reaches the disk.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools

enter_work_folder
start_xvfb


expect_console() {
  local want
  want=$(printf 'Loading Engine... Please wait...\nOk\nUntil next time...')
  [[ "$(cat "$1")" == "$want" ]] || fail "standard output of $1 was: $(cat "$1")"
}

echo "== A function, its analysis, F12 and F10, against the headless run of the same keys"
mkdir plain && cd plain
"$VELLUMAR_BINARY" --headless --seed 7 --screenshot headless.png \
  --keys 'Enter F2 "sin(x)" Enter F4 shot:analysis.png Esc F10' >headless.out
start_vellumar window --seed 7 --record session.keys
keys Return F2
type_text 'sin(x)'
keys Return F4
wait_shows analysis.png
keys Escape
wait_shows headless.png
keys F12
keys F10
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status; errors: $(cat window.err)"
expect_console window.out
[[ -f vellumar-000.png ]] || fail "F12 wrote no vellumar-000.png"
python3 "$helpers/screen_png.py" vellumar-000.png headless.png ||
  fail "the window's screen differs from the headless one"
grep -q '^# seed 7$' session.keys || fail "the record does not name its seed: $(head -n1 session.keys)"
"$VELLUMAR_BINARY" --headless --seed 7 --keys-file session.keys --screenshot replay.png >replay.out
expect_console replay.out
python3 "$helpers/screen_png.py" vellumar-000.png replay.png ||
  fail "the recorded session replays to another screen; the record: $(cat session.keys)"
cd ..

# A closed window and a terminated process reach the program as the same quit request (there
# is no window manager here to ask the window to close).
echo "== A seed picked by the window is recorded, and a quit request ends as F10 does"
mkdir closed && cd closed
start_vellumar window --record session.keys
keys Return F2
type_text 'cos(2x)'
keys Return
wait_settled
keys F12
kill -TERM "$vellumar_pid"
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "the quit request gave exit status $vellumar_status"
expect_console window.out
seed=$(sed -n 's/^# seed \([0-9][0-9]*\)$/\1/p' session.keys)
[[ -n "$seed" ]] || fail "no seed in the record: $(head -n1 session.keys)"
"$VELLUMAR_BINARY" --headless --seed "$seed" --keys-file session.keys --screenshot replay.png \
  >/dev/null
python3 "$helpers/screen_png.py" vellumar-000.png replay.png ||
  fail "the session with the window's own seed replays to another screen"
cd ..

echo "== A report saved under a Cyrillic name typed on the Russian layout"
mkdir russian && cd russian
start_vellumar window --seed 3
keys Return F2
type_text 'sin(x)'
keys Return
wait_settled
setxkbmap -display "$DISPLAY" ru
keys F4
wait_settled
keys F2
wait_settled
type_text 'отчёт'
keys Return
wait_settled
setxkbmap -display "$DISPLAY" us
keys F10
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status"
[[ -f 'отчёт' ]] || fail "no file named отчёт; the directory holds: $(ls)"
[[ $(head -c 8 'отчёт' | od -An -tx1 | tr -d ' \n') == 94e3adaae6a8ef3a ]] ||
  fail "the report does not begin with Функция: in code page 866"
echo "PASS"
