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

enter_work_folder
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
unset DBUS_SESSION_BUS_ADDRESS
# Where no speech-dispatcher answers (and none may be started for this address).
export SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher.sock"
start_pulse "$work/run"

"$VELLUMAR_BINARY" --headless --seed 1 --keys \
  'Enter shot:main.png F2 "2sin(3x+1)" Enter shot:graph.png F4 shot:analysis.png Esc F10' \
  >/dev/null

speak_the_lesson --speech
echo "PASS"
