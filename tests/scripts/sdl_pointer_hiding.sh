#!/usr/bin/env bash
# The pointer over the desktop window, as the X server shows it (a hidden pointer is a blank
# cursor image): in a window it always shows; in full screen, with and without a window
# manager, it hides after two seconds without moving and at once on a key, and a movement
# brings it back; full screen from the start hides it too; back in a window it shows again.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools

enter_work_folder
export SDL_AUDIODRIVER=dummy

# How long an unmoved pointer stays in full screen, and the least time the test allows for it
# (the test's clock starts before the program's).
idle_ms=2000
now_ms() { date +%s%3N; }
cursor() { python3 "$helpers/x_grab.py" --cursor; }

# wait_cursor STATE MS [START]: waits until MS milliseconds after START (now by default) for
# the pointer to be STATE ("hidden" or "shown"); prints the milliseconds since START.
wait_cursor() {
  local start=${3:-$(now_ms)}
  while :; do
    local state
    state=$(cursor)
    if [[ $state == "$1"* ]]; then
      echo $(($(now_ms) - start))
      return 0
    fi
    (($(now_ms) - start < $2)) || { echo "still $state after $2 ms" >&2; return 1; }
    sleep 0.05
  done
}

# stays STATE MS: the pointer is STATE now and for MS milliseconds more.
stays() {
  local end=$(($(now_ms) + $2)) state
  while (($(now_ms) < end)); do
    state=$(cursor)
    [[ $state == "$1"* ]] || fail "$where: the pointer is $state where it should stay $1"
    sleep 0.1
  done
}

# Over the middle of the window; a small movement there.
point_inside() {
  read -r X Y W H <<<"$(python3 "$helpers/x_grab.py" --geometry "$vellumar_window")"
  xdotool mousemove --sync $((X + W / 2)) $((Y + H / 2))
}
nudge() { xdotool mousemove_relative --sync 3 2; }

# hides_when_idle START: with the pointer last moved (or full screen entered) after START, it
# hides after the idle time from there, not before.
hides_when_idle() {
  local took
  took=$(wait_cursor hidden $((idle_ms + 4000)) "$1") ||
    fail "$where: the pointer did not hide without moving"
  ((took >= idle_ms - 100)) || fail "$where: the pointer hid after $took ms, before $idle_ms ms"
}

# In full screen: idle, a movement, a key, a movement.
full_screen_round() {
  where="$1: full screen"
  local mark
  mark=$(now_ms)
  keys F11
  wait_cursor shown 1000 >/dev/null || fail "$where: the pointer does not show on entering"
  hides_when_idle "$mark"
  where="$1: full screen, moved"
  nudge
  wait_cursor shown 1000 >/dev/null || fail "$where: a movement does not bring the pointer back"
  where="$1: full screen, a key typed"
  keys Shift_L
  wait_cursor hidden 1500 >/dev/null || fail "$where: a key does not hide the pointer at once"
  where="$1: full screen, moved again"
  mark=$(now_ms)
  nudge
  wait_cursor shown 1000 >/dev/null || fail "$where: a movement does not bring the pointer back"
  hides_when_idle "$mark"
  nudge
  wait_cursor shown 1000 >/dev/null || fail "$where: a movement does not bring the pointer back"
}

# In a window: moving, idle and typing leave the pointer shown.
window_round() {
  where="$1: in a window"
  point_inside
  nudge
  wait_cursor shown 1000 >/dev/null || fail "$where: the pointer is not shown"
  stays shown $((idle_ms + 1000))
  where="$1: in a window, a key typed"
  keys Shift_L
  stays shown 1000
}

echo "-- no window manager: F11 and back"
start_xvfb 1280x1024
start_vellumar hiding --seed 5
window_round "no window manager"
full_screen_round "no window manager"
keys F11
where="no window manager, back in a window"
wait_cursor shown 1000 >/dev/null || fail "$where: the pointer does not come back"
window_round "no window manager, back"
keys F10
wait_exit || fail "the program did not end on F10"
stop_desktop

echo "-- no window manager: full screen from the start, the pointer never moved"
start_xvfb 1280x1024
xdotool mousemove --sync 640 512
mark=$(now_ms)
start_vellumar hiding-start --seed 5 --fullscreen
where="full screen from the start"
hides_when_idle "$mark"
keys F10
wait_exit || fail "the program did not end on F10"
stop_desktop

if command -v openbox >/dev/null; then
  echo "-- a window manager: F11 and back"
  start_xvfb 1280x1024
  start_window_manager
  start_vellumar hiding-managed --seed 5
  window_round "window manager"
  full_screen_round "window manager"
  keys F11
  where="window manager, back in a window"
  wait_cursor shown 1000 >/dev/null || fail "$where: the pointer does not come back"
  window_round "window manager, back"
  keys F10
  wait_exit || fail "the program did not end on F10"
  stop_desktop
else
  echo "openbox is missing: the window manager's full screen is not tried"
fi
echo "the pointer hides in full screen only"
