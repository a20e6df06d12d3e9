#!/usr/bin/env bash
# The window's speech heard for real through espeak-ng alone, straight to the sound card (a
# PulseAudio null sink of the test's own, recorded), as on a system where speech-dispatcher
# cannot be reached: started with --speech, the analysis window and the repeat key are heard
# after their key and not before, the fourteen lines not cut short by the status line after
# them, and the screens stay the headless run's.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
source "$helpers/speech_session.sh"
require_desktop_tools
require_live_sound
[[ -n $(/sbin/ldconfig -p 2>/dev/null | grep 'libespeak-ng\.so\.1 ') ]] ||
  skip "no espeak-ng library to speak with (package libespeak-ng1)"

work=$(mktemp -d)
trap 'stop_desktop; [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
unset DBUS_SESSION_BUS_ADDRESS
# Where no speech-dispatcher answers (and none may be started for this address).
export SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher.sock"
start_pulse "$work/run"

"$VELLUMAR_BINARY" --headless --seed 1 --keys \
  'Enter shot:main.png F2 "2sin(3x+1)" Enter shot:graph.png F4 shot:analysis.png Esc F10' \
  >/dev/null

start_xvfb
start_recording "$work/sink.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/speaker.raw" start_vellumar window --seed 1 --speech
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
((analysis_ms > 3 * menu_ms)) ||
  fail "the analysis was heard for ${analysis_ms} ms only, the main menu's line ${menu_ms} ms"
((repeat_ms * 10 > analysis_ms * 8)) ||
  fail "the repeat (${repeat_ms} ms) was shorter than the window it repeats (${analysis_ms} ms)"
echo "PASS"
