#!/usr/bin/env bash
# The speaker of the desktop window, recorded through SDL's disk audio driver: a real run-time
# failure plays the error tune, whose tones match the headless sound log in pitch and length.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
require_desktop_tools

enter_work_folder
start_xvfb


# A coefficient of forty digits overflows the stored reals: the first run-time failure.
function_text='1000000000000000000000000000000000000000sin(x)'
# The headless run of the same keys: the message box after the tune, the about box after it.
"$VELLUMAR_BINARY" --headless --seed 1 --sound-log sound.log \
  --keys "Enter F2 \"$function_text\" Enter shot:box.png Enter shot:about.png Enter F10" >/dev/null
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/speaker.raw"
# A note ends when the program wakes from its pause, which never ends early: on a loaded machine
# the wake comes some milliseconds late and the note is longer by that (2 % of a 200 ms note is
# 4 ms). What is checked here is the speaker, so the program runs ahead of the load where the
# system allows a real-time scheduling class; where it does not, it runs as it is.
if command -v chrt >/dev/null && chrt --rr 1 true 2>/dev/null; then
  vellumar_launcher=(chrt --rr 1)
else
  echo "note: no real-time scheduling here; on a loaded machine the tones may come out long"
fi
start_vellumar window --seed 1
keys Return F2
type_text "$function_text"
keys Return
# The tune, then the message box waits for its key.
wait_shows box.png
keys Return
wait_shows about.png
keys Return
wait_settled
keys F10
wait_exit
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status; errors: $(cat window.err)"
[[ -s speaker.raw ]] || fail "the disk audio driver wrote nothing"

[[ -s sound.log ]] || fail "the headless run logged no tune"
python3 "$helpers/tones.py" compare speaker.raw 48000 sound.log ||
  fail "the recorded tones differ from the logged ones"
echo "PASS"
