#!/usr/bin/env bash
# The desktop window on real screen sizes, with and without a window manager, typed at with real
# X events: the size it opens at, full screen on F11 and Alt+Enter and back, the picture it
# shows against the headless screen, a resize below 640x480, the title after F12, and a quiet
# start without a sound device.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools
if ! command -v openbox >/dev/null; then
  echo "SKIPPED: the window manager openbox (Debian package openbox) is missing" >&2
  exit 77
fi

enter_work_folder
export SDL_AUDIODRIVER=dummy


# The window's inside: sets W, H, X, Y.
geometry() {
  read -r X Y W H <<<"$(python3 "$helpers/x_grab.py" --geometry "$vellumar_window")"
}

# wait_size W H: until the window's inside has that size (5 s at most).
wait_size() {
  local i
  for ((i = 0; i < 50; ++i)); do
    geometry
    [[ $W -eq $1 && $H -eq $2 ]] && return 0
    sleep 0.1
  done
  fail "the window is ${W}x${H}, not $1x$2"
}

# toggle KEY W H: presses the full-screen key and waits for the window to be WxH and at rest.
toggle() {
  keys "$1"
  wait_size "$2" "$3"
  wait_settled
}

picture() { python3 "$helpers/shown_picture.py" "$vellumar_window" "$1" "$2"; }

sin_keys=(Return F2)
headless_sin() {
  "$VELLUMAR_BINARY" --headless --seed 5 --screenshot "$1" --keys 'Enter F2 "sin(x)" Enter' \
    >/dev/null
}
type_sin() {
  keys "${sin_keys[@]}"
  type_text 'sin(x)'
  keys Return
  wait_settled
}

expect_console() {
  local want
  want=$(printf 'Loading Engine... Please wait...\nOk\nUntil next time...')
  [[ "$(cat "$1")" == "$want" ]] || fail "standard output of $1 was: $(cat "$1")"
}

headless_sin sin.png

echo "== 1366x768 without a window manager: fit, full screen and back"
start_xvfb 1366x768
start_vellumar laptop --seed 5
type_sin
geometry
[[ $W -eq 1024 && $H -eq 768 ]] || fail "the window opened at ${W}x${H}, not 1024x768"
home_x=$X home_y=$Y
picture sin.png sharp || fail "the window does not show the screen"
toggle F11 1366 768
rect=$(picture sin.png sharp) || fail "full screen does not show the screen: $rect"
read -r _ _ shown_w _ <<<"$rect"
((shown_w >= 1000)) || fail "the full-screen picture is $shown_w pixels wide"
python3 "$helpers/x_grab.py" "$work/laptop-fullscreen.png"
toggle F11 1024 768
geometry
[[ $X -eq $home_x && $Y -eq $home_y ]] || fail "back at $X,$Y instead of $home_x,$home_y"
picture sin.png sharp || fail "the window after full screen does not show the screen"
toggle alt+Return 1366 768
toggle alt+KP_Enter 1024 768
echo "-- a resize below 640x480 is refused"
xdotool windowsize "$vellumar_window" 400 300
sleep 0.5
wait_size 640 480
wait_settled
picture sin.png exact || fail "the 640x480 window does not show the screen"
keys F10
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status"
expect_console laptop.out
[[ ! -s laptop.err ]] || fail "errors: $(cat laptop.err)"
stop_desktop

echo "== 1280x1024 without a window manager: twice the size, pixel for pixel after full screen"
start_xvfb 1280x1024
start_vellumar square --seed 5
type_sin
geometry
[[ $W -eq 1280 && $H -eq 960 ]] || fail "the window opened at ${W}x${H}, not 1280x960"
home_x=$X home_y=$Y
picture sin.png exact || fail "the window does not show the screen pixel for pixel"
toggle F11 1280 1024
toggle F11 1280 960
toggle alt+Return 1280 1024
toggle alt+Return 1280 960
geometry
[[ $X -eq $home_x && $Y -eq $home_y ]] || fail "back at $X,$Y instead of $home_x,$home_y"
picture sin.png exact || fail "after full screen the window's picture is not the screen's"
echo "-- the fixed and integer modes"
keys F10
wait_exit
start_vellumar fixed --seed 5 --scale 1
type_sin
geometry
[[ $W -eq 640 && $H -eq 480 ]] || fail "--scale 1 opened at ${W}x${H}"
toggle F11 1280 1024
picture sin.png exact:1 >/dev/null || fail "--scale 1 in full screen"
keys F10
wait_exit
stop_desktop

echo "== 1366x768 with a window manager (openbox)"
start_xvfb 1366x768
start_window_manager
mkdir managed && cd managed
start_vellumar managed --seed 5
type_sin
geometry
home_w=$W home_h=$H home_x=$X home_y=$Y
((Y + H <= 768 && Y > 0 && H >= 480)) || fail "the window ${W}x${H} at $X,$Y does not fit below its title bar"
d=$((H * 4 - W * 3))
((d >= -3 && d <= 3)) || fail "the window is ${W}x${H}, not 4:3"
picture ../sin.png sharp || fail "the managed window does not show the screen"
toggle F11 1366 768
rect=$(picture ../sin.png sharp) || fail "managed full screen does not show the screen: $rect"
read -r _ _ shown_w _ <<<"$rect"
((shown_w >= 1000)) || fail "the full-screen picture is $shown_w pixels wide"
toggle F11 "$home_w" "$home_h"
geometry
[[ $X -eq $home_x && $Y -eq $home_y ]] || fail "back at $X,$Y instead of $home_x,$home_y"
toggle alt+Return 1366 768
toggle alt+Return "$home_w" "$home_h"
picture ../sin.png sharp || fail "after full screen the managed window does not show the screen"
echo "-- a resize below 640x480 is refused"
xdotool windowsize "$vellumar_window" 300 200
sleep 0.5
geometry
((W >= 640 && H >= 480)) || fail "the window was made ${W}x${H}"
echo "-- F12: the title says where the screenshot went, or that it could not be written"
keys F12
sleep 0.3
title=$(xdotool getwindowname "$vellumar_window")
[[ $title == "Vellumar - screenshot saved as \"$PWD/vellumar-000.png\"" ]] || fail "title: $title"
[[ -f vellumar-000.png ]] || fail "no vellumar-000.png"
python3 "$helpers/screen_png.py" vellumar-000.png ../sin.png >/dev/null ||
  fail "the screenshot is not the screen"
cd .. && rm -rf managed
keys F12
sleep 0.3
title=$(xdotool getwindowname "$vellumar_window")
[[ $title == "Vellumar - cannot write the screenshot \"vellumar-000.png\": "?* ]] || fail "title: $title"
sleep 3.2
title=$(xdotool getwindowname "$vellumar_window")
[[ $title == "Vellumar" ]] || fail "the title stays: $title"
picture sin.png sharp >/dev/null || fail "the screen changed after F12"
keys F10
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status"
stop_desktop

echo "== A start without a sound device: one line of ours, no library noise"
start_xvfb 1280x1024
for driver in dummy alsa no-such-driver; do
  SDL_AUDIODRIVER=$driver start_vellumar "audio-$driver" --seed 5
  keys Return
  wait_settled
  keys F10
  wait_exit
  [[ $vellumar_status -eq 0 ]] || fail "$driver: exit status $vellumar_status"
  expect_console "audio-$driver.out"
  err=$(cat "audio-$driver.err")
  if [[ $driver == dummy ]]; then
    [[ -z $err ]] || fail "with a sound device the program wrote: $err"
  else
    # A machine may have a sound card after all; then nothing is said.
    [[ -z $err || $err == "vellumar: no sound device; running without sound" ]] ||
      fail "$driver: standard error was: $err"
  fi
done
echo "PASS"
