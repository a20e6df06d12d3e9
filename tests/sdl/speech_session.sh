# Helpers for listening to the window's speech: a PulseAudio server of the test's own with a
# null sink, a recording of that sink, and waits on what it holds. Sourced after
# desktop_session.sh.

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

readonly recording_rate=16000

# Skips unless a PulseAudio server and its recorder are here.
require_live_sound() {
  command -v pulseaudio >/dev/null ||
    skip "no PulseAudio server to play the speech to (package pulseaudio)"
  command -v parec >/dev/null && command -v pactl >/dev/null ||
    skip "no parec and pactl to record the sound card (package pulseaudio-utils)"
}

# start_pulse DIR: a PulseAudio server whose only sink is a null one, its socket under DIR;
# exports what its clients (the window, espeak-ng, speech-dispatcher) need to find it.
start_pulse() {
  local dir=$1 i
  mkdir -p "$dir/pulse"
  chmod 700 "$dir"
  export XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir/pulse PULSE_SERVER=unix:$dir/pulse/native
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --log-target=stderr \
    -L module-native-protocol-unix -L "module-null-sink sink_name=vellumar_null" \
    >"$dir/pulseaudio.log" 2>&1 &
  desktop_pids+=($!)
  for ((i = 0; i < 100; ++i)); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  skip "PulseAudio does not start here: $(tail -n2 "$dir/pulseaudio.log" | tr '\n' ' ')"
}

# start_recording FILE: records the null sink into FILE (raw, mono, 16 kHz) from now on.
start_recording() {
  recording=$1
  parec -d vellumar_null.monitor --format=s16le --rate="$recording_rate" --channels=1 --raw \
    --latency-msec=20 >"$recording" &
  desktop_pids+=($!)
  local i
  for ((i = 0; i < 100; ++i)); do
    [[ -s $recording ]] && return 0
    sleep 0.1
  done
  fail "the sink's recording does not grow"
}

# The samples recorded so far.
recorded() { echo $(($(stat -c %s "$recording") / 2)); }

recorded_speech() { python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/recorded_speech.py" "$@"; }

# wait_quiet: waits (120 s at most) until the sink has been silent for a second and a half:
# whatever was being said has been said.
wait_quiet() {
  local start=$SECONDS
  while ((SECONDS - start < 120)); do
    recorded_speech quiet "$recording" "$recording_rate" 1500 && return 0
    sleep 0.2
  done
  fail "the speech did not end within two minutes"
}

# speaks_on WHAT KEY [SCREEN]: with the sink quiet, presses KEY (and waits for the window to
# show SCREEN); speech must start after the key, within five seconds, and not before it. Sets
# spoken_ms to how long it then spoke.
speaks_on() {
  local what=$1 key=$2 screen=${3:-} quiet_from pressed heard start
  wait_quiet
  quiet_from=$(recorded)
  sleep 1
  pressed=$(recorded)
  keys "$key"
  [[ -z $screen ]] || wait_shows "$screen"
  start=$SECONDS
  until heard=$(recorded_speech first-sound "$recording" "$recording_rate" "$quiet_from"); do
    ((SECONDS - start < 5)) || fail "nothing was said for $what"
    sleep 0.1
  done
  ((heard >= pressed)) || fail "speech came before $key was pressed ($what)"
  wait_quiet
  spoken_ms=$(recorded_speech sound-ms "$recording" "$recording_rate" "$heard" "$(recorded)")
  echo "$what: speech $(((heard - pressed) * 1000 / recording_rate)) ms after $key, ${spoken_ms} ms of it"
}

# speak_the_lesson [WINDOW OPTION...]: in the window (started with the options), with the sink
# recorded: the about box, a typed graph, the analysis, the repeat key, Esc and F10, each step
# waited on as the screens main.png, graph.png and analysis.png (made headless beforehand) show.
# Speech must come after each key and not before, the fourteen lines must not be cut short by
# the status line after them, and the repeat must say them again.
speak_the_lesson() {
  start_xvfb
  start_recording "$work/sink.raw"
  # The speaker's tones go to a file: what the sink holds is speech alone.
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/speaker.raw" start_vellumar window --seed 1 "$@"
  wait_quiet
  [[ $(recorded_speech sound-ms "$recording" "$recording_rate" 0 "$(recorded)") -gt 500 ]] ||
    fail "the start (the about box) was not heard"
  keys Return
  wait_shows main.png
  keys F2
  type_text "2sin(3x+1)"
  keys Return
  wait_shows graph.png
  speaks_on "the analysis window" F4 analysis.png
  analysis_ms=$spoken_ms
  speaks_on "the repeat key" Menu
  repeat_ms=$spoken_ms
  wait_shows analysis.png
  speaks_on "closing the analysis" Escape graph.png
  menu_ms=$spoken_ms
  keys F10
  wait_exit
  [[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status; errors: $(cat window.err)"
  if grep -q "without speech" window.err; then fail "the window ran silent: $(cat window.err)"; fi
  # The fourteen lines take far longer than the status line that follows them, which must not
  # cut them short; the repeat says them again, with the status line under them.
  ((analysis_ms > 3 * menu_ms)) ||
    fail "the analysis was heard for ${analysis_ms} ms only, the main menu's line ${menu_ms} ms"
  ((repeat_ms * 10 > analysis_ms * 8)) ||
    fail "the repeat (${repeat_ms} ms) was shorter than the window it repeats (${analysis_ms} ms)"
}
