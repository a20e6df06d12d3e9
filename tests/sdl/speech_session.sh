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
