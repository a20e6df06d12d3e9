#!/usr/bin/env bash
# The window process under a virtual X server: it maps one C++ run-time at most (the
# executable's), an exception thrown in the window host reaches the program (a quit request ends
# the session as F10 does), and under every address-space limit that lets it start it ends with a
# line of its own and a status, never a signal: where memory runs out in the window, with the
# program's "vellumar: out of memory" and status 1.
set -uo pipefail
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools
[[ -f "$(dirname "$VELLUMAR_BINARY")/libvellumar_window.so" ]] ||
  { echo "SKIPPED: this build has no window module"; exit 77; }
# A sanitizer's shadow memory takes terabytes of address space: the limits here are about the
# program as it ships.
# (Read whole first: with pipefail, grep -q leaving early would fail the pipe with SIGPIPE.)
libraries=$(ldd "$VELLUMAR_BINARY" 2>/dev/null)
if grep -Eq 'lib(asan|tsan|msan|ubsan)' <<<"$libraries"; then
  echo "skipped: the binary is built with a sanitizer"
  exit 77
fi

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
cd "$work" || exit 1
export SDL_AUDIODRIVER=dummy
start_xvfb
failures=0
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
farewell=$(printf 'Loading Engine... Please wait...\nOk\nUntil next time...')

echo "== one C++ run-time in the window process; a quit request from the window host"
start_vellumar free --seed 5 || exit 1
# An executable that carries its own run-time leaves no shared one to map.
allowed=1
grep -q 'NEEDED.*libstdc++' <<<"$(readelf -d "$VELLUMAR_BINARY")" || allowed=0
runtimes=$(grep -oE '[^/ ]*libstdc\+\+\.so[.0-9]*$' "/proc/$vellumar_pid/maps" | sort -u)
(($(grep -c . <<<"$runtimes") <= allowed)) ||
  failed "the window process maps the C++ run-time $runtimes beside the executable's own"
keys Return
wait_settled || exit 1
# SDL turns the signal into a quit event; the window host ends the run with an exception that
# the program catches, as it catches F10's.
kill -TERM "$vellumar_pid"
wait_exit
[[ $vellumar_status -eq 0 && "$(cat free.out)" == "$farewell" ]] ||
  failed "a quit request gave status $vellumar_status and: $(cat free.out free.err)"

# One window session under `ulimit -v LIMIT`: sets status, window (whether it appeared) and err.
limited_session() {
  local limit=$1 i pid
  (ulimit -v "$limit" && exec "$VELLUMAR_BINARY" --seed 5 >limited.out 2>limited.err) &
  pid=$!
  desktop_pids+=("$pid")
  window=
  for ((i = 0; i < 100; ++i)); do
    window=$(xdotool search --onlyvisible --name '^Vellumar$' 2>/dev/null | head -n1)
    [[ -n $window || $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo Z) == Z ]] && break
    sleep 0.1
  done
  if [[ -n $window ]]; then
    xdotool key --delay 40 Return F2 2>/dev/null
    xdotool type --delay 40 'sin(x)' 2>/dev/null
    xdotool key --delay 40 Return F4 Escape F12 F10 2>/dev/null
  fi
  for ((i = 0; i < 200; ++i)); do
    [[ $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo Z) == Z ]] && break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  status=0
  wait "$pid" || status=$?
  # The lines of a start without a sound device and of F12 are no failures of their own.
  err=$(grep -vE \
    '^vellumar: (no sound device; running without sound|screenshot saved as ".*/vellumar-000.png")$' \
    limited.err)
}

echo "== address-space limits from where nothing loads up to where the session fits"
said_out_of_memory=0
whole_sessions=0
for ((limit = 16384; limit <= 131072 && whole_sessions < 3; limit += 2048)); do
  limited_session "$limit"
  last=$(tail -n 1 <<<"$err")
  case $status in
    0)
      whole_sessions=$((whole_sessions + 1))
      [[ -n $window && -z $err ]] || failed "ulimit -v $limit: status 0 with: $err"
      ;;
    1)
      whole_sessions=0
      if [[ $last == "vellumar: out of memory" && $(grep -c . <<<"$err") -eq 1 ]]; then
        said_out_of_memory=1
      elif [[ -n $window ]]; then
        failed "ulimit -v $limit: the window opened, then status 1 with: $err"
      elif [[ $last != "vellumar: cannot open a window ("* && $last != "vellumar: cannot draw"* &&
        $last != "vellumar: no display to open a window on;"* &&
        $last != "vellumar: the program still runs without a window with --headless" ]]; then
        failed "ulimit -v $limit: status 1 with: $err"
      fi
      ;;
    203)
      whole_sessions=0
      [[ $(head -n 1 <<<"$err") == "Runtime error 203: heap overflow" ]] ||
        failed "ulimit -v $limit: status 203 with: $err"
      ;;
    *)
      whole_sessions=0
      failed "ulimit -v $limit: status $status: $err"
      ;;
  esac
  rm -f vellumar-*.png
done
((whole_sessions >= 3)) || failed "no address-space limit up to $limit KB let the session through"
((said_out_of_memory)) || failed "no address-space limit gave the out-of-memory message"

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo ok
