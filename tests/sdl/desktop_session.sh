# Helpers for driving the desktop window under a virtual X server with real X key events.
# Sourced by the tests and benchmarks; they set VELLUMAR_BINARY (and VELLUMAR_SOURCE_DIR).

# Ends the test with its reason.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Skips (exit 77) when the virtual display or the X key sender is missing; python3 is needed.
require_desktop_tools() {
  local missing=()
  command -v Xvfb >/dev/null || missing+=("Xvfb (Debian package xvfb)")
  command -v xdotool >/dev/null || missing+=("xdotool")
  if ((${#missing[@]} > 0)); then
    echo "SKIPPED: the desktop window test needs ${missing[*]}" >&2
    exit 77
  fi
  command -v python3 >/dev/null || { echo "python3 is needed to read the results" >&2; exit 1; }
  [[ -x "${VELLUMAR_BINARY:-}" ]] || { echo "VELLUMAR_BINARY is not an executable" >&2; exit 1; }
}

desktop_pids=()

# enter_work_folder: a scratch folder, $work, as the current directory, removed with everything
# the session started when the test ends (kept with KEEP_WORK=1). In a sanitizer build, the
# display and sound libraries that SDL loads and unloads leave allocations the leak checker
# cannot name; the window host's own code is leak-checked by test_sdl.
enter_work_folder() {
  work=$(mktemp -d)
  trap 'stop_desktop; [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT
  cd "$work"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# Everything the session started, by process id.
stop_desktop() {
  local pid
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${desktop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  desktop_pids=()
}

# start_xvfb [WxH]: starts a virtual X server (1280x1024 unless told) on a free display and
# exports DISPLAY.
start_xvfb() {
  local number_file size=${1:-1280x1024}
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  desktop_pids+=($!)
  local i
  for ((i = 0; i < 100; ++i)); do
    [[ -s "$number_file" ]] && break
    sleep 0.1
  done
  [[ -s "$number_file" ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$number_file" | tr -d '[:space:]')"
  rm -f "$number_file"
  setxkbmap -display "$DISPLAY" us 2>/dev/null || true
}

# What start_vellumar starts the program under (a scheduling command), none unless a test sets it.
vellumar_launcher=()

# start_vellumar NAME ARGS...: the window program in the current directory, with its standard
# output in NAME.out and its errors in NAME.err; waits for its window (vellumar_window).
start_vellumar() {
  local name=$1
  shift
  "${vellumar_launcher[@]}" "$VELLUMAR_BINARY" "$@" >"$name.out" 2>"$name.err" &
  vellumar_pid=$!
  desktop_pids+=("$vellumar_pid")
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vellumar$' | head -n1) || {
    echo "the window did not appear; its errors:" >&2
    cat "$name.err" >&2
    return 1
  }
  xdotool windowfocus --sync "$window"
  vellumar_window=$window
}

# Starts the openbox window manager on the display and waits until it manages windows.
start_window_manager() {
  command -v openbox >/dev/null || { echo "openbox is needed (Debian package openbox)" >&2; return 1; }
  openbox --sm-disable >/dev/null 2>&1 &
  desktop_pids+=($!)
  local i
  for ((i = 0; i < 100; ++i)); do
    python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/x_grab.py" --window-manager && return 0
    sleep 0.1
  done
  echo "openbox did not start" >&2
  return 1
}

# The state of the program's main thread and the processor time it has used: "S 123".
main_thread() {
  local stat
  stat=$(cat "/proc/$vellumar_pid/task/$vellumar_pid/stat" 2>/dev/null) || return 1
  # After the name in parentheses: the state, then field 14 (user) and 15 (system) of stat.
  awk '{print $1, $12 + $13}' <<<"${stat##*) }"
}

# wait_settled: waits (60 s at most) until the program has done what it was typed and rests,
# as a user sees it: its main thread sleeps, uses no processor time, and the window's picture
# stays the same over three looks about a third of a second apart. A pause of the program (a
# tune, the demo between two points) looks the same; wait_shows tells those apart.
wait_settled() {
  local i last="" now same=0
  for ((i = 0; i < 200; ++i)); do
    now="$(main_thread) $(python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/x_grab.py" --digest \
      "$vellumar_window" 2>/dev/null)" || now=""
    if [[ $now == S\ * && $now == "$last" ]]; then
      ((++same >= 2)) && return 0
    else
      same=0
    fi
    last=$now
    sleep 0.1
  done
  echo "the program did not come to rest" >&2
  return 1
}

# wait_shows SCREEN.png [exact|exact:K|sharp]: waits (60 s at most) until the program rests
# with the window showing that screen (a headless screenshot), in the window's scale mode
# (exact by default).
wait_shows() {
  local screen=$1 mode=${2:-exact} start=$SECONDS
  while ((SECONDS - start < 60)); do
    wait_settled || return 1
    python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/shown_picture.py" "$vellumar_window" "$screen" \
      "$mode" >/dev/null && return 0
    sleep 0.2
  done
  echo "the window did not come to show $screen:" \
    "$(python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/shown_picture.py" "$vellumar_window" "$screen" \
      "$mode")" >&2
  return 1
}

# wait_exit: waits (at most 60 s) for the program to end and sets vellumar_status.
wait_exit() {
  local i state
  for ((i = 0; i < 600; ++i)); do
    state=$(awk '{print $3}' "/proc/$vellumar_pid/stat" 2>/dev/null || echo gone)
    if [[ "$state" == Z || "$state" == gone ]]; then
      vellumar_status=0
      wait "$vellumar_pid" || vellumar_status=$?
      return 0
    fi
    sleep 0.1
  done
  echo "the program did not end" >&2
  return 1
}

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
