#!/usr/bin/env bash
# The desktop window clicked with real X pointer events, in a window and in full screen with no
# window manager at two display shapes (black bars above and below, and beside a picture drawn
# sharp at 1.6 times); the window shown whole after it went through another size and back;
# the about box's OK, the confirmation's Да and Нет, the messages' OK and
# every key name of the status lines (main screen, input line, analysis, help, demo) give the
# screens their keys give, the whole picture shown after each; a click on nothing drawn (the
# picture's empty parts, the bars around it) does nothing; a Cyrillic function typed with the
# Russian layout plots; --mute is taken; the F10 label ends the program.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools

enter_work_folder
export SDL_AUDIODRIVER=dummy

# The window's inside on the display (X, Y, W, H) and the picture's place in it (PX0, PY0, PW,
# PH): a whole multiple centred where one fits twice, otherwise the largest 4:3 picture, as the
# window places it in its automatic mode.
geometry() {
  read -r X Y W H <<<"$(python3 "$helpers/x_grab.py" --geometry "$vellumar_window")"
  local k=$((W / 640 < H / 480 ? W / 640 : H / 480))
  if ((k >= 2)); then
    PW=$((640 * k)) PH=$((480 * k)) SHOWN=exact
  elif ((W * 480 >= H * 640)); then
    PW=$((H * 640 / 480)) PH=$H SHOWN=sharp
  else
    PW=$W PH=$((W * 480 / 640)) SHOWN=sharp
  fi
  PX0=$(((W - PW) / 2)) PY0=$(((H - PH) / 2))
}

# click PX PY: a left click at the middle of the screen pixel (PX, PY) of the picture.
click() {
  geometry
  xdotool mousemove --sync $((X + PX0 + (2 * $1 + 1) * PW / 1280)) \
    $((Y + PY0 + (2 * $2 + 1) * PH / 960)) click 1
}

# click_outside DX DY: a left click on the black around the picture, DX and DY display pixels
# from its top left corner (negative: above or left of it).
click_outside() {
  geometry
  xdotool mousemove --sync $((X + PX0 + $1)) $((Y + PY0 + $2)) click 1
}

# step NAME "KEY SCRIPT": the window must come to show the whole headless screen of that script.
step() {
  "$VELLUMAR_BINARY" --headless --seed 5 --screenshot "$1.png" --keys "$2" >/dev/null
  if ! wait_shows "$1.png" "$SHOWN"; then
    python3 "$helpers/x_grab.py" "$work/$1-shown.png" || true
    fail "$session: after $1 the window does not show what the keys show" \
      "(seen: $work/$1-shown.png)"
  fi
}

# session NAME DISPLAY ARGS...: the whole round of clicks on a fresh display and program.
session() {
  session=$1
  local display_size=$2
  shift 2
  echo "== $session"
  mkdir "$work/$session"
  cd "$work/$session"
  start_xvfb "$display_size"
  start_vellumar clicks --seed 5 --mute "$@"
  geometry

  step about "shot:x.png"
  click 100 100  # nothing drawn there works as a key
  click 320 200  # the about box, off its button
  if ((PY0 > 0)); then click_outside $((PW / 2)) -5; fi  # the bar above the picture
  if ((PX0 > 0)); then click_outside -5 $((PH / 2)); fi  # the bar beside it
  step about-still "shot:x.png"
  # Through another size and back between two frames: the window gets new, black pixels from
  # the system each time, and must draw the whole picture into them. Several rounds, since
  # the new pixels come back where the old ones were only now and then.
  local round
  for round in 1 2 3 4 5 6; do
    python3 "$helpers/x_grab.py" --resize-through "$vellumar_window" $((W - 40 * round)) \
      $((H - 30 * round)) "$W" "$H"
    step "about-resized-$round" "shot:x.png"
  done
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
  if ((PY0 > 0)); then click_outside $((PW / 2)) $((PH + 4)); fi  # the bar below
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
  step cleared-again "$script"

  click 600 470
  wait_exit || {
    python3 "$helpers/x_grab.py" "$work/$session/end-shown.png"
    cat clicks.err
    fail "$session: F10 clicked: the program did not end (seen: $work/$session/end-shown.png)"
  }
  [[ $vellumar_status -eq 0 ]] || fail "$session: F10 clicked: exit status $vellumar_status"
  grep -q 'Until next time' clicks.out || fail "$session: no farewell line: $(cat clicks.out)"
  stop_desktop
  cd "$work"
}

session window 1280x1024
[[ $W -eq 1280 && $H -eq 960 ]] || fail "the window opened at ${W}x${H}, not 1280x960"
session fullscreen-bars-above 1280x1024 --fullscreen
[[ $W -eq 1280 && $H -eq 1024 ]] || fail "full screen covers ${W}x${H}, not the display's 1280x1024"
session fullscreen-bars-beside 1366x768 --fullscreen
[[ $W -eq 1366 && $H -eq 768 ]] || fail "full screen covers ${W}x${H}, not the display's 1366x768"
echo "clicks give the screens of the keys"
