#!/usr/bin/env bash
# The window asked to speak where neither speech-dispatcher's library nor espeak-ng's can be
# loaded, as on a system without them: the files are hidden from the window alone in a mount
# namespace of its own. It says once that it runs without speech, and the lesson runs as ever:
# the same screens, exit 0. (libdbus, which the window also loads on its own, cannot be hidden
# so: SDL itself links it here; tests/sdl/screen_reader_test.cpp asks a missing bus.)
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$helpers/desktop_session.sh"
source "$helpers/speech_session.sh"
require_desktop_tools
unshare -m true 2>/dev/null || skip "no mount namespace can be made here (unshare -m needs root)"

enter_work_folder
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

# The libraries as the loader finds them; each found one is covered with an empty file.
hidden=()
for library in libspeechd.so.2 libespeak-ng.so.1; do
  while read -r path; do
    [[ -n $path ]] && hidden+=("$(readlink -f "$path")")
  done < <(/sbin/ldconfig -p | awk -v l="$library" '$1 == l {print $NF}')
done
((${#hidden[@]} > 0)) || echo "none of the speech libraries is installed here"
real_binary=$VELLUMAR_BINARY
cat >without-speech <<WRAP
#!/usr/bin/env bash
# The window in a mount namespace where the speech libraries are empty files; the same process.
exec unshare -m bash -c 'for f in ${hidden[*]}; do mount --bind /dev/null "\$f" || exit 1; done
  exec "\$0" "\$@"' "$real_binary" "\$@"
WRAP
chmod +x without-speech

"$real_binary" --headless --seed 1 --keys \
  'Enter shot:main.png F2 "2sin(3x+1)" Enter shot:graph.png F4 shot:analysis.png Esc F10' \
  >/dev/null

start_xvfb
VELLUMAR_BINARY="$work/without-speech" SDL_AUDIODRIVER=dummy start_vellumar window --seed 1 --speech
keys Return
wait_shows main.png
keys F2
type_text "2sin(3x+1)"
keys Return
wait_shows graph.png
keys F4
wait_shows analysis.png
keys Menu
wait_shows analysis.png
keys Escape
wait_shows graph.png
keys F10
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status; errors: $(cat window.err)"
[[ $(grep -c "running without speech" window.err) -eq 1 ]] ||
  fail "the window did not say once that it runs without speech: $(cat window.err)"
grep -q "neither speech-dispatcher nor espeak-ng" window.err ||
  fail "the reason is not given: $(cat window.err)"
cat window.err
echo "PASS"
