#!/usr/bin/env bash
# The window's speech heard for real through speech-dispatcher, the service Orca speaks
# through: a speech-dispatcher of the test's own (its espeak-ng module, playing to a PulseAudio
# null sink that is recorded), the window started with "speech = yes" in its settings file. The
# analysis window and the repeat key must be heard after their key and not before, the screens
# must stay the headless run's, and what the service was asked to say must be the program's
# texts as the spoken-text table reads them, the analysis's fourteen lines among them.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
source "$helpers/speech_session.sh"
require_desktop_tools
require_live_sound
command -v speech-dispatcher >/dev/null ||
  skip "no speech-dispatcher to speak through (package speech-dispatcher)"
modules=/usr/lib/speech-dispatcher-modules
[[ -x $modules/sd_espeak-ng ]] ||
  skip "speech-dispatcher has no espeak-ng module (package speech-dispatcher-espeak-ng)"
spoken_log="$VELLUMAR_BUILD_DIR/spoken_log"
[[ -x $spoken_log ]] || fail "spoken_log is not built"

enter_work_folder
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/vellumar" speechd/modules log
# Like a user who wants speech always: the settings file says so, the command line does not.
printf 'speech = yes\n' >"$XDG_CONFIG_HOME/vellumar/vellumar.conf"
unset DBUS_SESSION_BUS_ADDRESS SPEECHD_ADDRESS

start_pulse "$work/run"
# The service logs every message it is given; a brisk rate keeps the test short.
cat >speechd/speechd.conf <<CONF
LogLevel 5
LogDir "$work/log"
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "ru"
DefaultRate 40
CONF
cp /etc/speech-dispatcher/modules/espeak-ng.conf speechd/modules/ 2>/dev/null ||
  : >speechd/modules/espeak-ng.conf
socket="$XDG_RUNTIME_DIR/speechd.sock"
speech-dispatcher -s -t 0 -C "$work/speechd" -m "$modules" -S "$socket" -P "$work/speechd.pid" \
  -L "$work/log" >speechd.out 2>&1 &
desktop_pids+=($!)
for ((i = 0; i < 100; ++i)); do [[ -S $socket ]] && break; sleep 0.1; done
[[ -S $socket ]] || skip "speech-dispatcher does not start here: $(tail -n2 speechd.out)"
export SPEECHD_ADDRESS="unix_socket:$socket"

# The same keys headless: the screens to wait for, and what the screen says.
"$VELLUMAR_BINARY" --headless --seed 1 --text-log said.log --keys \
  'Enter shot:main.png F2 "2sin(3x+1)" Enter shot:graph.png F4 shot:analysis.png Esc F10' \
  >/dev/null
"$spoken_log" said.log >spoken.txt

speak_the_lesson

python3 - "$work/log/speech-dispatcher.log" spoken.txt <<'PY'
import re
import sys

log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
heard = re.findall(r"Queueing message \|(.*?)\| with priority \d", log, re.S)
# What the table makes of each announcement, a window's lines after it.
told = []
for entry in open(sys.argv[2], encoding="utf-8"):
    kind, text = entry.rstrip("\n").split("\t", 1)
    if kind == "line":
        told[-1][2].append(text)
    else:
        told.append((kind, text, []))
said = [text for kind, text, lines in told]
fault = []
# The analysis window; the repeat key, pressed with the status line under it said, says both.
window = next(i for i, (kind, text, lines) in enumerate(told) if len(lines) == 14)
lines = told[window][2]
repeat = said[window] + ". " + said[window + 1]
expected = said[: window + 2] + [repeat] + said[window + 2 :]
if heard != expected:
    for n, (h, e) in enumerate(zip(heard + [""] * len(expected), expected + [""] * len(heard))):
        if h != e:
            fault.append(f"message {n}: heard {h!r}, wanted {e!r}")
            break
    fault.append(f"{len(heard)} messages heard, {len(expected)} wanted")
if len(lines) != 14:
    fault.append(f"the analysis window has {len(lines)} lines, not 14")
# Its lines, each as the table reads it, in their order and in words.
text, at = said[window], 0
for line in lines:
    found = text.find(line, at)
    if found < 0:
        fault.append(f"line {line!r} is not said in its place")
    else:
        at = found + len(line)
if re.search(r"[0-9~*]", text):
    fault.append(f"the analysis is not said in words: {text!r}")
if fault:
    sys.exit("FAIL: " + "\n".join(fault))
print(f"speech-dispatcher was asked to say {len(heard)} messages, the table's texts")
PY
echo "PASS"
