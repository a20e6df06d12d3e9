#!/usr/bin/env bash
# The guides' recipe for a lesson recorded in the window and replayed without one, run as
# written under a virtual X server with real X key events: the replay's screen is the window's
# last screen, a shot: line added to the record after a key gives the window's screen at that
# point, and a replay under another seed shows other colours, so the comparison can tell.
set -euo pipefail
helpers="$VELLUMAR_SOURCE_DIR/tests/sdl"
source "$VELLUMAR_SOURCE_DIR/tests/scripts/guide_commands.sh"
source "$helpers/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
start_xvfb
vellumar() { "$VELLUMAR_BINARY" "$@"; }

commands=$( (bare_commands "$VELLUMAR_SOURCE_DIR/docs/GUIDE.md"
  bare_commands "$VELLUMAR_SOURCE_DIR/docs/GUIDE.ru.md") | awk '!seen[$0]++')
mapfile -t records < <(grep -E '^vellumar .*--record' <<<"$commands" | grep -v -- --headless || true)
mapfile -t replays < <(grep -E '^vellumar --headless .*--keys-file' <<<"$commands" || true)
((${#records[@]} > 0 && ${#replays[@]} > 0)) || fail "the guides show no record and replay commands"

same_screen() {  # same_screen WINDOW.png REPLAY.png WHAT
  python3 "$helpers/screen_png.py" "$1" "$2" >/dev/null ||
    fail "$3: $(python3 "$helpers/screen_png.py" "$1" "$2"); the record: $(tr '\n' ' ' <lesson.keys)"
}

declare -A replayed=()
for ((r = 0; r < ${#records[@]}; ++r)); do
  record=${records[r]}
  eval "arguments=(${record#vellumar })"
  given_seed=
  [[ $record =~ --seed\ ([0-9]+) ]] && given_seed=${BASH_REMATCH[1]}
  [[ $record =~ --record\ ([^ ]+) ]] || fail "no file in: $record"
  file=${BASH_REMATCH[1]}
  mkdir "lesson$r" && cd "lesson$r"

  echo "== $record: three graphs and the analysis, F12 after the first graph and at the end"
  start_vellumar window "${arguments[@]}"
  keys Return F2
  type_text '2sin(3x+1)'
  keys Return
  wait_settled
  keys F12
  keys F2
  type_text 'cos(x-1)'
  keys Return F2
  type_text '0.5tg(x)'
  keys Return F4
  wait_settled
  keys Escape
  wait_settled
  keys F12 F10
  wait_exit
  [[ $vellumar_status -eq 0 ]] || fail "status $vellumar_status: $(cat window.err)"
  [[ -f vellumar-000.png && -f vellumar-001.png && -f $file ]] ||
    fail "the window did not write its screens and $file: $(ls) $(cat window.err)"
  seed=$(sed -n 's/^# seed \([0-9][0-9]*\)$/\1/p' "$file")
  [[ -n $seed ]] || fail "no seed in the record: $(head -n 1 "$file")"
  [[ -z $given_seed || $seed == "$given_seed" ]] || fail "recorded seed $seed, given $given_seed"

  # The replays written for this record: the one with its seed written out, or the one that
  # reads the seed from the file when the window picked it.
  for replay in "${replays[@]}"; do
    if [[ $replay =~ --seed\ ([0-9]+) ]]; then
      [[ ${BASH_REMATCH[1]} == "$given_seed" ]] || continue
    else
      [[ -z $given_seed ]] || continue
    fi
    replayed[$replay]=1
    [[ $replay =~ --screenshot\ ([^ ]+) ]] || fail "the replay saves no screen: $replay"
    shown=${BASH_REMATCH[1]}
    echo "   $replay"
    rm -f "$shown"
    eval "$replay" >replay.out 2>replay.err || fail "exit status $? from $replay: $(cat replay.err)"
    same_screen vellumar-001.png "$shown" "the replay does not end on the window's last screen"

    cp "$file" whole.keys
    awk '{ print } / Enter$/ && ++enters == 2 { print "shot:graph2.png" }' whole.keys >"$file"
    rm -f "$shown" graph2.png
    eval "$replay" >replay.out 2>replay.err || fail "exit status $? from $replay: $(cat replay.err)"
    same_screen vellumar-000.png graph2.png "a shot: after the first function's Enter"
    same_screen vellumar-001.png "$shown" "the replay with a shot: added"
    cp whole.keys "$file"
  done

  if [[ -n $given_seed ]]; then
    vellumar --headless --seed "$((given_seed + 1))" --keys-file "$file" --screenshot other.png \
      >/dev/null
    if python3 "$helpers/screen_png.py" vellumar-001.png other.png >/dev/null; then
      fail "another seed gives the same screen: the comparison cannot tell a missing seed"
    fi
  fi
  cd "$work"
done
for replay in "${replays[@]}"; do
  [[ -n ${replayed[$replay]:-} ]] || fail "no record command of the guides goes with: $replay"
done
echo ok
