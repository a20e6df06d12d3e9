#!/usr/bin/env bash
# The commands of the user's guides run as written. Both guides show the same commands; every
# `vellumar --headless` line of their shell blocks exits 0 in a scratch folder and makes the
# files it names (shot:, --screenshot, --sound-log, the report name typed after F4 F2), which
# the guide's text names too; a replay of a recorded lesson shows the screens of the record's
# seed; the report conversion gives the lines the guide prints, and the help conversion gives
# a file in code page 866 with CR LF line ends. The window commands are run by
# sdl_guide_replay.sh. Sourced, this file only defines guide_commands for that script.
set -euo pipefail

# guide_commands GUIDE: the commands of the guide's ```sh blocks, one a line, lines that end in
# a backslash joined to the next.
guide_commands() {
  awk '/^```sh$/ { inside = 1; next }
       /^```/ { inside = 0; next }
       inside { command = command $0; if (sub(/\\$/, "", command)) next; print command; command = "" }' "$1"
}

# The commands without their comments and spacing, to compare the two guides.
bare_commands() { guide_commands "$1" | sed 's/ *#[^'\''"]*$//; s/  */ /g'; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files a headless command names as its outputs.
named_outputs() {
  grep -o 'shot:[^ "'\''#]*' <<<"$1" | sed 's/^shot://' || true
  grep -oE -- '--(screenshot|sound-log)[ =][^ ]+' <<<"$1" | sed -E 's/^--[a-z-]+[ =]//' || true
  grep -oE 'F4 F2 "[^"]+"' <<<"$1" | sed -E 's/^F4 F2 "(.*)"$/\1/' || true
}

# check_output FILE: a screen PNG is a 640x480 PNG; a report holds fourteen CR LF lines in code
# page 866 that begin with the function line.
check_output() {
  printf '%s' "${2:-}" >command.line
  python3 - "$1" command.line <<'EOF'
import struct, sys
path = sys.argv[1]
data = open(path, "rb").read()
if path.endswith(".png"):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{path} is not a PNG")
    if struct.unpack(">II", data[16:24]) != (640, 480):
        sys.exit(f"{path} is {struct.unpack('>II', data[16:24])}, not a 640x480 screen")
elif path.endswith(".txt"):
    lines = data.split(b"\r\n")
    if len(lines) != 15 or lines[-1] != b"" or any(b"\n" in line for line in lines):
        sys.exit(f"{path} does not hold fourteen CR LF lines")
    # A report asked for in UTF-8 (--report-encoding utf-8) is UTF-8 without the ~ marks.
    utf8 = b"--report-encoding utf-8" in open(sys.argv[2], "rb").read()
    if utf8 and b"~" in data:
        sys.exit(f"{path} is a UTF-8 report with colour marks")
    if not lines[0].decode("utf-8" if utf8 else "cp866").startswith("Функция: "):
        sys.exit(f"{path} does not start with the function line: {lines[0]!r}")
EOF
}

# A window record of a short lesson, as the window writes it, under the seed given.
write_record() {
  cat >"$1" <<EOF
# seed $2
# Keys of a window session; replay: vellumar --headless --seed $2 --keys-file FILE
wait:495 Enter
wait:41 F2
wait:47 "2"
wait:21 "s"
wait:22 "i"
wait:21 "n"
wait:22 "("
wait:22 "3"
wait:22 "x"
wait:22 "+"
wait:22 "1"
wait:21 ")"
wait:29 Enter
wait:42 F2
wait:47 "c"
wait:22 "o"
wait:22 "s"
wait:22 "("
wait:22 "x"
wait:21 "-"
wait:22 "1"
wait:22 ")"
wait:27 Enter
wait:41 F4
wait:54 Esc
wait:608 F10
EOF
}

# The lines of the guide's printed conversion result, the plain block that starts with the
# function line, up to its "...".
printed_report() {
  awk '/^```/ { if (open) { if (found) exit; open = 0 } else { open = 1; bare = ($0 == "```"); first = 1 }; next }
       open && bare && first { first = 0; found = ($0 ~ /^Функция: /) }
       open && found { if ($0 == "...") exit; print }' "$1"
}

run_guide() {  # run_guide GUIDE: runs its commands in a scratch folder of its own
  local guide=$1 folder command output seed
  folder=$(mktemp -d "$work/run.XXXXXX")
  cd "$folder"
  local ran=0
  while IFS= read -r command; do
    case $command in
      "vellumar --headless "*)
        local outputs=()
        mapfile -t outputs < <(named_outputs "$command")
        ((${#outputs[@]} > 0)) || fail "$guide: the command names no file it makes: $command"
        for output in "${outputs[@]}"; do
          grep -qF "\`$output\`" "$guide" || fail "$guide: the text does not name $output"
          rm -f "$output"
        done
        local record=
        if [[ $command =~ --keys-file[\ =]([^ ]+) ]]; then
          # A replay: the record it reads comes from a window, so a record of the same form
          # stands in for it, under the seed the guide records with, or one the window picked.
          record=${BASH_REMATCH[1]}
          seed=3547345139
          [[ $command =~ --seed\ ([0-9]+) ]] && seed=${BASH_REMATCH[1]}
          write_record "$record" "$seed"
        fi
        eval "$command" >command.out 2>command.err ||
          fail "$guide: exit status $? from: $command; $(cat command.err)"
        for output in "${outputs[@]}"; do
          [[ -f $output ]] || fail "$guide: $command made no $output"
          check_output "$output" "$command" || fail "$guide: $command: $output is not what it should be"
        done
        if [[ -n $record ]]; then
          "$VELLUMAR_BINARY" --headless --seed "$seed" --keys-file "$record" \
            --screenshot recorded.png >/dev/null
          local shown
          shown=$(grep -oE -- '--screenshot[ =][^ ]+' <<<"$command" | sed -E 's/^--screenshot[ =]//')
          python3 "$source_dir/tests/sdl/screen_png.py" recorded.png "$shown" >/dev/null ||
            fail "$guide: the replay does not show the screen of the record's seed $seed: $command"
        fi
        ;;
      "iconv -f CP866 "*)
        # A report of the function the guide prints, for the conversions to read.
        "$VELLUMAR_BINARY" --headless --seed 1 \
          --keys 'Enter F2 "2sin(3x+1)" Enter F4 F2 "report.txt" Enter F10' >/dev/null
        eval "$command" >command.out 2>command.err ||
          fail "$guide: exit status $? from: $command; $(cat command.err)"
        if [[ $command == *"> "* ]]; then
          output=${command##*> }
          output=${output%% *}
          if grep -q $'[\r~]' "$output"; then fail "$guide: $output keeps CRs or marks"; fi
          local printed
          printed=$(printed_report "$guide")
          [[ -n $printed ]] || fail "$guide: no printed conversion result found"
          [[ $(head -n "$(wc -l <<<"$printed")" "$output") == "$printed" ]] ||
            fail "$guide: $output begins with $(head -n 4 "$output"), the guide prints $printed"
        else
          [[ $(tr -d '\r~' <command.out) == "$(iconv -f CP866 -t UTF-8 report.txt | tr -d '\r~')" ]] ||
            fail "$guide: $command does not show the report: $(head -n 2 command.out)"
          grep -q '^Функция: ' command.out || fail "$guide: $command shows $(head -n 1 command.out)"
        fi
        ;;
      "iconv -f UTF-8 -t CP866 "*)
        # A teacher's help text, written in UTF-8 with Linux line ends.
        printf 'Справка для 10 класса: ~SIN~ и ~COS~\nЗнак умножения не ставят.\n' >help.txt
        printf 'Справка для 10 класса: ~SIN~ и ~COS~\r\nЗнак умножения не ставят.\r\n' |
          iconv -f UTF-8 -t CP866 >wanted.txt
        eval "$command" >command.out 2>command.err ||
          fail "$guide: exit status $? from: $command; $(cat command.err)"
        cmp -s readme.txt wanted.txt ||
          fail "$guide: $command does not give a code page 866 text with CR LF line ends"
        ;;
      "vellumar "*--record*) ;; # in the window: sdl_guide_replay.sh
      *) fail "$guide shows a command this test does not run: $command" ;;
    esac
    ran=$((ran + 1))
  done < <(guide_commands "$guide")
  ((ran > 0)) || fail "$guide shows no commands"
  echo "$guide: $ran commands"
  cd "$work"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  source_dir=${VELLUMAR_SOURCE_DIR:?}
  : "${VELLUMAR_BINARY:?}"
  vellumar() { "$VELLUMAR_BINARY" "$@"; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  english="$source_dir/docs/GUIDE.md"
  russian="$source_dir/docs/GUIDE.ru.md"
  [[ $(bare_commands "$english") == "$(bare_commands "$russian")" ]] ||
    fail "the guides show different commands: $(diff <(bare_commands "$english") <(bare_commands "$russian"))"
  run_guide "$english"
  run_guide "$russian"
  echo ok
fi
