#!/usr/bin/env bash
# The desktop window clicked with real X pointer events: the about box's OK, the confirmation's
# Да and Нет, the messages' OK and every key name of the status lines (main screen, input line,
# analysis, help, demo) give the screens their keys give; a click on nothing drawn does nothing; a Cyrillic function typed with the Russian layout
# plots; --mute is taken; the F10 label ends the program.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy

geometry() {
  read -r X Y W H <<<"$(python3 "$helpers/x_grab.py" --geometry "$vellumar_window")"
}

# click PX PY: a left click on the screen pixel (PX, PY) of the picture, which stands twice the
# size at (OX, OY) of the window's inside.
OX=0 OY=0
click() {
  geometry
  xdotool mousemove --sync $((X + OX + 2 * $1 + 1)) $((Y + OY + 2 * $2 + 1)) click 1
}

# step NAME "KEY SCRIPT": the window must come to show the headless screen of that script.
step() {
  "$VELLUMAR_BINARY" --headless --seed 5 --screenshot "$1.png" --keys "$2" >/dev/null
  if ! wait_shows "$1.png"; then
    python3 "$helpers/x_grab.py" "$work/$1-shown.png" || true
    fail "after $1 the window does not show what the keys show (seen: $work/$1-shown.png)"
  fi
}

start_xvfb 1280x1024
start_vellumar clicks --seed 5 --mute
geometry
[[ $W -eq 1280 && $H -eq 960 ]] || fail "the window opened at ${W}x${H}, not 1280x960"

step about "shot:x.png"
click 100 100  # nothing drawn there works as a key
click 320 200  # the about box, off its button
step about-still "shot:x.png"
click 320 255
script="Enter"
step ok "$script"

echo "-- no function yet: the message and the confirmation"
click 370 470
script+=" F4"
step no-function "$script"
click 320 255
script+=" Enter"
step confirm "$script"
click 380 255
script+=" Right Enter"
step confirm-no "$script"
click 370 470
click 320 255
click 380 255  # Нет: the box closes with no
click 370 470
click 320 255
click 260 255
script+=" F4 Enter Right Enter F4 Enter Left Enter"
step confirm-yes "$script"

echo "-- the function typed with the Russian layout, the analysis, help, a message, clearing"
type_text 'ышт(ч)'
click 320 470
script+=' "sin(x)" Enter'
step russian-layout "$script"
click 230 470
script+=" Esc"
step analysis-closed "$script"
click 370 470
script+=" F4"
step analysis "$script"
click 230 470
script+=" Esc"
step analysis-closed-again "$script"
click 50 470
script+=" F1"
step help "$script"
click 260 470
script+=" Esc"
step help-closed "$script"
click 150 470
type_text 'q'
click 320 470
script+=' F2 "q" Enter'
step message "$script"
click 320 255
script+=" Enter"
step message-closed "$script"
click 280 470
script+=" F3"
step cleared "$script"

echo "-- the demo ends on its status line"
click 450 470
sleep 1
click 200 470
wait_settled
script+=" F3"
"$VELLUMAR_BINARY" --headless --seed 5 --screenshot cleared-again.png --keys "$script" >/dev/null
wait_shows cleared-again.png || fail "the demo did not end on a click on its line"

click 600 470
wait_exit || { python3 "$helpers/x_grab.py" "$work/end-shown.png"; cat clicks.err; fail "F10 clicked: the program did not end (seen: $work/end-shown.png)"; }
[[ $vellumar_status -eq 0 ]] || fail "F10 clicked: exit status $vellumar_status"
grep -q 'Until next time' clicks.out || fail "no farewell line: $(cat clicks.out)"
echo "clicks give the screens of the keys"
