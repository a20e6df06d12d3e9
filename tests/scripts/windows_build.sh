#!/usr/bin/env bash
# The Windows build as a school gets it, run under wine: the packages made by the preset, the
# console program's output and files beside the Linux program's (Cyrillic folder, file names
# and typed text), the zip unpacked into a Cyrillic folder and run from another one, the
# installer installed, run and uninstalled silently, and the window on a virtual display
# showing the Linux pixels, taking F2 with Latin and Cyrillic text, F12, F11 and F10. Also: the
# window program's output on the console it was started from or where it was redirected, the
# program's words in Russian (on a console too), the settings file in the user's application
# data under a Cyrillic user name, and the writer's temporary files after kills.
set -euo pipefail
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"

for tool in x86_64-w64-mingw32-g++-posix wine makensis Xvfb xdotool unzip script; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (tools/setup-windows.sh installs it)" >&2
    exit 77
  fi
done

build="$VELLUMAR_BUILD_DIR/windows"
version=$("$VELLUMAR_BINARY" --version | sed -n '1s/^vellumar //p')
(
  cd "$VELLUMAR_SOURCE_DIR"
  cmake --preset windows -B "$build" >"$VELLUMAR_BUILD_DIR/windows-configure.log" 2>&1 ||
    { tail -40 "$VELLUMAR_BUILD_DIR/windows-configure.log"; fail "the windows preset did not configure"; }
  cmake --build "$build" -j"${VELLUMAR_JOBS:-8}" >"$VELLUMAR_BUILD_DIR/windows-build.log" 2>&1 ||
    { tail -40 "$VELLUMAR_BUILD_DIR/windows-build.log"; fail "the windows build failed"; }
  cpack --config "$build/CPackConfig.cmake" >"$VELLUMAR_BUILD_DIR/windows-cpack.log" 2>&1 ||
    { tail -40 "$VELLUMAR_BUILD_DIR/windows-cpack.log"; fail "cpack failed"; }
)
zip_file="$build/vellumar-$version-win64.zip"
setup_file="$build/vellumar-$version-setup.exe"
[[ -f $zip_file ]] || fail "no $zip_file"
[[ -f $setup_file ]] || fail "no $setup_file"

work=$(mktemp -d)
# The user's application data is moved to a Cyrillic user's folder for a while; put back at the end.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
restore_app_data() {
  wine reg add "$shell_folders" /v AppData /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Roaming' \
    /f >/dev/null 2>&1 || true
}
trap 'stop_desktop; restore_app_data; wineserver -k 2>/dev/null || true; [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX="$build/wine-prefix" SDL_AUDIODRIVER=dummy
# A prefix that no longer starts the program (made by another wine, say) is made anew.
for attempt in 1 2; do
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  wine "$build/vellumar-console.exe" --version >/dev/null 2>&1 && break
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
done

# The tests of what is Windows' own, under wine.
ctest --test-dir "$build" --output-on-failure >"$work/windows-tests.log" 2>&1 ||
  { cat "$work/windows-tests.log"; fail "the Windows unit tests failed under wine"; }
echo "unit tests: $(grep -c 'Passed' "$work/windows-tests.log") Windows suite(s) passed under wine"

# same_bytes WHAT A B
same_bytes() { cmp -s "$2" "$3" || fail "$1: $2 and $3 differ"; }

# --- The zip, unpacked into a folder with Cyrillic letters and run from another folder.
school="$work/Школа Иванова/флешка"
mkdir -p "$school" "$work/другая папка"
unzip -q "$zip_file" -d "$school"
folder="$school/vellumar-$version-win64"
for f in vellumar.exe vellumar-console.exe SDL2.dll vgarus.fnt LICENSE.txt; do
  [[ -f "$folder/$f" ]] || fail "the zip has no $f"
done
console="$folder/vellumar-console.exe"
headers=$(x86_64-w64-mingw32-objdump -p "$folder/vellumar.exe")
grep -q 'Subsystem.*Windows GUI' <<<"$headers" ||
  fail "vellumar.exe would open a console window beside its window"
# Beside the system's own DLLs the program needs SDL2.dll alone, which the zip holds.
dlls=$(sed -n 's/.*DLL Name: //p' <<<"$headers" | grep -viE '^(SDL2|kernel32|user32|advapi32|shell32|msvcrt|gdi32|ole32|imm32|oleaut32|setupapi|version|winmm)\.dll$' || true)
[[ -z $dlls ]] || fail "the program needs DLLs that the zip does not hold: $dlls"

keys='Enter F2 "sin(x)" Enter F4 F2 "отчёт.txt" Enter Esc F2 "й" Enter'
linux="$work/linux"
mkdir -p "$linux" "$work/другая папка/снимки"
(cd "$linux" && "$VELLUMAR_BINARY" --headless --seed 3 --keys "$keys" --screenshot "экран.png" \
  --sound-log "звук.txt" >stdout.txt 2>stderr.txt; echo $? >status.txt)
(cd "$work/другая папка" && wine "$console" --headless --seed 3 --keys "$keys" \
  --screenshot "снимки/экран.png" --sound-log "снимки/звук.txt" >stdout.txt 2>stderr.txt
  echo $? >status.txt)
win="$work/другая папка"
same_bytes "the exit status" "$linux/status.txt" "$win/status.txt"
same_bytes "the console lines (LF endings)" "$linux/stdout.txt" "$win/stdout.txt"
same_bytes "the errors" "$linux/stderr.txt" "$win/stderr.txt"
[[ -f "$win/снимки/экран.png" ]] || fail "the screenshot is not under its Cyrillic name"
same_bytes "the screenshot (font found beside the executable)" "$linux/экран.png" \
  "$win/снимки/экран.png"
same_bytes "the sound log" "$linux/звук.txt" "$win/снимки/звук.txt"
[[ -f "$linux/отчёт.txt" ]] || fail "the Linux program saved no report"
same_bytes "the report saved under a Cyrillic name" "$linux/отчёт.txt" "$win/отчёт.txt"
# A bad command line: the same refusal and status 2.
(cd "$linux" && "$VELLUMAR_BINARY" --headless --seed x >bad.out 2>bad.err; echo $? >bad.status) || true
(cd "$win" && wine "$console" --headless --seed x >bad.out 2>bad.err; echo $? >bad.status) || true
same_bytes "a refused command line's status" "$linux/bad.status" "$win/bad.status"
same_bytes "a refused command line's message" "$linux/bad.err" "$win/bad.err"
# NUL is a device: written as it is, no file appears.
(cd "$win" && wine "$console" --headless --screenshot NUL >/dev/null 2>nul.err) ||
  fail "writing the screenshot to NUL failed: $(cat "$win/nul.err")"
[[ ! -e "$win/NUL" && ! -e "$win/nul" ]] || fail "a file named NUL was made"
echo "zip: unpacked into a Cyrillic folder and run from another, the Linux bytes"
[[ -f "$folder/locale/ru/LC_MESSAGES/vellumar.mo" ]] || fail "the zip has no Russian catalogue"

# --- The guides: in the zip with every picture they show; --guide has the Windows shell open the
# page for the user's language. wine's shell hands an .html to winebrowser, which hands it to
# the desktop's xdg-open: a stand-in on PATH writes down the file: address it was given.
for page in GUIDE.html GUIDE.ru.html; do
  [[ -f "$folder/doc/$page" ]] || fail "the zip has no doc/$page"
  pictures=$(grep -o 'src="[^"]*"' "$folder/doc/$page" | sed 's/^src="//; s/"$//')
  [[ -n $pictures ]] || fail "doc/$page shows no pictures"
  while IFS= read -r picture; do
    [[ -f "$folder/doc/$picture" ]] || fail "doc/$page shows $picture, which the zip does not hold"
  done <<<"$pictures"
done
opener="$work/opener"
mkdir -p "$opener"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/asked.txt"\n' "$opener" >"$opener/xdg-open"
chmod +x "$opener/xdg-open"
# guide_opened LANGUAGE EXE: the file the shell was asked to open by EXE --guide.
guide_opened() {
  rm -f "$opener/asked.txt"
  (cd "$win" && PATH="$opener:$PATH" LANGUAGE=$1 wine "$2" --guide >/dev/null 2>guide.err) ||
    fail "LANGUAGE=$1 $(basename "$2") --guide failed: $(cat "$win/guide.err")"
  local i
  for ((i = 0; i < 100; ++i)); do [[ -s "$opener/asked.txt" ]] && break; sleep 0.2; done
  [[ -s "$opener/asked.txt" ]] || fail "LANGUAGE=$1 $(basename "$2") --guide had nothing opened"
  python3 -c '
import sys, urllib.parse
asked = open(sys.argv[1], encoding="utf-8").read().split("\n")[0]
assert asked.startswith("file://"), asked
print(urllib.parse.unquote(asked[len("file://"):]))' "$opener/asked.txt"
}
for case in "ru vellumar-console.exe GUIDE.ru.html" "en vellumar-console.exe GUIDE.html" \
  "ru vellumar.exe GUIDE.ru.html"; do
  read -r language exe page <<<"$case"
  opened=$(guide_opened "$language" "$folder/$exe")
  [[ $opened -ef "$folder/doc/$page" ]] ||
    fail "LANGUAGE=$language $exe --guide opened $opened, not the zip's doc/$page"
done
# Without its pages it says where it looked (beside itself only: the folder has no share\doc).
cp -r "$folder" "$work/без руководства"
rm -r "$work/без руководства/doc"
said=$(LANGUAGE=en wine "$work/без руководства/vellumar-console.exe" --guide 2>&1 >/dev/null) &&
  status=0 || status=$?
[[ $status == 1 && $said == "vellumar: the guide GUIDE.html is in none of "*'\без руководства\doc' ]] ||
  fail "--guide without the pages: status $status, said: $said"
echo "guides: both pages and their pictures in the zip, --guide opens the user's language's page"

# --- The window program from a console: its output where the console shell would put it.
# (A copy in a folder whose name needs no quoting on cmd's line.)
cp -r "$folder" "$work/gui"
gui="$work/gui/vellumar.exe"
# Redirected by the shell: the file and the pipe are kept, with the Linux bytes and status.
(cd "$win" && wine cmd /c "$(winepath -w "$gui") --headless --seed 3 --keys F10 > gui.out 2> gui.err"
  echo $? >gui.status) || true
(cd "$linux" && "$VELLUMAR_BINARY" --headless --seed 3 --keys F10 >gui.out 2>gui.err
  echo $? >gui.status) || true
same_bytes "the window program's redirected output" "$linux/gui.out" "$win/gui.out"
same_bytes "the window program's redirected status" "$linux/gui.status" "$win/gui.status"
# (wine's findstr filters nothing; its more passes the pipe on.)
piped=$(cd "$win" && wine cmd /c "$(winepath -w "$gui") --version | more" | tr -d '\r')
[[ $piped == "vellumar $version"$'\n'"Copyright (C) "* ]] || fail "vellumar.exe --version | more gave: $piped"
# Started as Windows' shell starts a window program (no console, no standard handles): it
# prints on the console it was started from, and its status comes back.
# wine's console draws some blanks as cursor moves: what it shows is compared without blanks.
on_console() {  # on_console ARGS...: what the console shows, without blanks, and the status
  script -qec "wine '$build/detached_start.exe' '$(winepath -w "$gui")' $*" /dev/null |
    tr -d '\r' | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d ' '
}
shown=$(LANGUAGE=en on_console --bogus) && status=0 || status=$?
[[ $status == 2 && $shown == *'unknownoption"--bogus"'* ]] ||
  fail "a refusal from the console: status $status, shown: $shown"
shown=$(on_console --version)
[[ $shown == *"vellumar$version"* ]] || fail "--version on the console showed: $shown"
shown=$(on_console --headless --seed 3 --keys F10) && status=0 || status=$?
[[ $status == 0 && ${shown//$'\n'/} == *"$(tr -d ' \n' <"$linux/gui.out")"* ]] ||
  fail "--headless on the console: status $status, shown: $shown"
echo "the window program: its output redirected, piped and on the console it was started from"

# --- The program's words in Russian: the Linux Russian texts, on a console too.
ru_linux=$(env -u LC_ALL -u LC_MESSAGES -u LANG LANGUAGE=ru "$VELLUMAR_BINARY" --help)
# (wine needs its LANG to read the UTF-8 names; LANGUAGE comes first.)
ru_windows=$(cd "$win" && LANGUAGE=ru wine "$console" --help)
[[ $ru_windows == *"Запуск:"* ]] || fail "LANGUAGE=ru --help is not Russian on Windows: ${ru_windows:0:200}"
[[ $ru_windows == *'%APPDATA%\vellumar\vellumar.conf'* ]] ||
  fail "the Russian --help does not say where the settings are on Windows"
# Apart from the two lines that tell where the settings file is, the same text.
without_place() { python3 -c '
import sys
lines = sys.stdin.read().split("\n")
at = next(i for i, l in enumerate(lines) if "vellumar.conf" in l)
print("\n".join(lines[:at] + lines[at + 2:]))'; }
[[ $(without_place <<<"$ru_windows") == "$(without_place <<<"$ru_linux")" ]] ||
  fail "the Russian --help differs from Linux's beyond the settings place"
for args in "--bogus" "--headless --seed x" "--scale"; do
  (cd "$linux" && LANGUAGE=ru "$VELLUMAR_BINARY" $args >/dev/null 2>ru.err; echo $? >ru.status) || true
  (cd "$win" && LANGUAGE=ru wine "$console" $args >/dev/null 2>ru.err; echo $? >ru.status) || true
  same_bytes "LANGUAGE=ru $args: the refusal" "$linux/ru.err" "$win/ru.err"
  same_bytes "LANGUAGE=ru $args: the status" "$linux/ru.status" "$win/ru.status"
done
shown=$(script -qec "LANGUAGE=ru wine '$console' --bogus" /dev/null | tr -d '\r') || true
[[ $shown == *'неизвестный ключ «--bogus»'* ]] || fail "the console shows no Russian: $shown"
shown=$(LANGUAGE=ru on_console --bogus) || true
[[ $shown == *'неизвестныйключ«--bogus»'* ]] ||
  fail "the window program shows no Russian on the console: $shown"
echo "Russian: --help and refusals as on Linux, on a console too"

# --- The settings file in the user's application data, under a Cyrillic user name.
app_data='C:\users\Иванов Пётр\AppData\Roaming'
wine reg add "$shell_folders" /v AppData /t REG_EXPAND_SZ /d "$app_data" /f >/dev/null 2>&1
settings_dir=$(winepath -u "$app_data\\vellumar")
mkdir -p "$settings_dir"
printf 'fullscreen = yes\nscale = huge\n' >"$settings_dir/vellumar.conf"
said=$(cd "$win" && DISPLAY= wine "$console" 2>&1 >/dev/null) || true
[[ $said == *'"C:\users\Иванов Пётр\AppData\Roaming\vellumar\vellumar.conf", line 2: bad value for scale'* ]] ||
  fail "a broken settings file in the application data: $said"
echo "settings: read from the application data under a Cyrillic user name"

# --- The writer's last steps killed: no temporary file outlives the next write of the name.
helper="$build/output_kill_helper.exe"
kills="$work/убитые"
mkdir -p "$kills"
left_at_kills=0
for ((i = 0; i < 12; ++i)); do
  (cd "$kills" && exec wine "$helper" "отчёт.txt" 24 forever) &
  victim=$!
  sleep "$(python3 -c 'import random; print(1.0 + random.random() * 1.5)')"
  kill -9 "$victim"
  wait "$victim" 2>/dev/null || true
  left=$(find "$kills" -name '.*.tmp' | wc -l)
  left_at_kills=$((left_at_kills + left))
  # What stands under the name is always one whole write.
  if [[ -f "$kills/отчёт.txt" ]]; then
    python3 -c '
import sys
b = open(sys.argv[1], "rb").read()
sys.exit(0 if len(b) == 24 << 20 and b.count(b[:1]) == len(b) else 1)' "$kills/отчёт.txt" ||
      fail "after a kill the output is not one whole write"
  fi
done
((left_at_kills > 0)) || fail "no kill landed while a temporary file stood: the test shows nothing"
(cd "$kills" && wine "$helper" "отчёт.txt" 1 once)
remaining=$(find "$kills" -name '.*.tmp' | wc -l)
[[ $remaining == 0 ]] || fail "$remaining temporary files outlived the next run: $(ls -A "$kills")"
echo "kills: 12 kills left $left_at_kills temporary files in all; after the next run none"

# --- The installer: silent install for this user into a Cyrillic folder, run, uninstall.
install_dir='C:\users\Public\Программы\Vellumar'
wine "$setup_file" /S "/D=$install_dir"
wineserver -w
installed=$(winepath -u "$install_dir")
for f in vellumar.exe vellumar-console.exe SDL2.dll vgarus.fnt uninstall.exe \
  locale/ru/LC_MESSAGES/vellumar.mo doc/GUIDE.html doc/GUIDE.ru.html; do
  [[ -f "$installed/$f" ]] || fail "the installer did not install $f"
done
[[ $(LANGUAGE=ru wine "$installed/vellumar-console.exe" --help) == "$ru_windows" ]] ||
  fail "the installed program's --help is not the Russian one"
start_menu_entry() { find "$WINEPREFIX/drive_c" -path "*Start Menu/Programs/Vellumar/${1:-Vellumar}.lnk"; }
[[ -n $(start_menu_entry) ]] || fail "no Start menu entry"
# The guide's entry runs the installed program's --guide (wine cannot start a shortcut without
# a desktop of its own: what it runs is read from the shortcut; --guide is tested above).
guide_entry=$(start_menu_entry Руководство)
[[ -n $guide_entry ]] || fail "no Start menu entry for the guide"
python3 - "$guide_entry" <<'EOF' || fail "the guide's Start menu entry does not run the installed vellumar.exe --guide"
import sys
lnk = open(sys.argv[1], "rb").read()
for text in ("Программы", "vellumar.exe", "--guide"):
    if text.encode("utf-16-le") not in lnk:
        sys.exit(f"no {text}")
EOF
mkdir -p "$work/installed-run"
(cd "$work/installed-run" && wine "$installed/vellumar-console.exe" --headless --seed 3 \
  --keys "$keys" --screenshot s.png >/dev/null 2>&1)
same_bytes "the installed program's screen" "$linux/экран.png" "$work/installed-run/s.png"
wine "$installed/uninstall.exe" /S "_?=$install_dir"
wineserver -w
rm -f "$installed/uninstall.exe"  # run in place (_?=), the uninstaller cannot remove itself
rmdir "$installed" 2>/dev/null || true
[[ ! -e "$installed" ]] || fail "the uninstaller left $(ls "$installed")"
[[ -z $(start_menu_entry) ]] || fail "the uninstaller left the Start menu entry"
[[ -z $(start_menu_entry Руководство) ]] || fail "the uninstaller left the guide's Start menu entry"
echo "installer: installed, ran and uninstalled silently"

# --- The window on a virtual display.
start_xvfb 1280x1024
cd "$work"
"$VELLUMAR_BINARY" --headless --seed 1 --screenshot about.png >/dev/null 2>&1
"$VELLUMAR_BINARY" --headless --seed 1 --keys 'Enter F2 "sin(x)" Enter' --screenshot sin.png \
  >/dev/null 2>&1
"$VELLUMAR_BINARY" --headless --seed 1 --keys 'Enter F2 "йц"' --screenshot typed.png \
  >/dev/null 2>&1
"$VELLUMAR_BINARY" --headless --seed 1 --keys 'Enter F2 "sin(x)" Enter F4' --screenshot \
  analysis.png >/dev/null 2>&1
mkdir -p window/снимки
# The window reads its settings from the application data: F12 saves into the folder they name.
printf 'screenshot-folder = %s\n' "$(winepath -w "$work/window/снимки")" >"$settings_dir/vellumar.conf"
(cd window && LANGUAGE=ru wine "$folder/vellumar.exe" --scale 1 --seed 1 >w.out 2>w.err
  echo $? >w.status) &
desktop_pids+=($!)
vellumar_window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vellumar$' | head -n1) ||
  fail "the window did not appear: $(cat window/w.err)"
xdotool windowfocus --sync "$vellumar_window"

# shows SCREEN.png: waits (30 s at most) until the window shows it pixel for pixel.
shows() {
  local i
  for ((i = 0; i < 150; ++i)); do
    python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/shown_picture.py" "$vellumar_window" "$1" exact \
      >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/x_grab.py" "window-$(basename "$1")" "$vellumar_window"
  fail "the window does not show $1 (what it shows: window-$(basename "$1"))"
}
shows about.png
xdotool key Return F2
sleep 0.5
xdotool type --delay 80 'йц'
shows typed.png
for _ in 1 2; do xdotool key BackSpace; done
xdotool type --delay 80 'sin(x)'
xdotool key Return
shows sin.png
xdotool key F4
shows analysis.png
xdotool key F12
shot="window/снимки/vellumar-000.png"
for ((i = 0; i < 50; ++i)); do [[ -f $shot ]] && break; sleep 0.2; done
[[ -f $shot ]] || fail "F12 left no screenshot in the settings' folder: $(cat window/w.err)"
title=$(xdotool getwindowname "$vellumar_window")
[[ $title == *'снимок экрана сохранён: "'*'снимки\vellumar-000.png"'* ]] ||
  fail "the title does not say in Russian where the screenshot went: $title"
python3 - "$work/analysis.png" "$work/$shot" <<'EOF' || fail "the F12 screenshot is not the screen"
import os
import sys
sys.path.insert(0, os.environ["VELLUMAR_SOURCE_DIR"] + "/tests/sdl")
import screen_png
a = screen_png.read_indices(sys.argv[1])
b = screen_png.read_indices(sys.argv[2])
sys.exit(0 if a == b else 1)
EOF
xdotool key F11
for ((i = 0; i < 50; ++i)); do
  read -r _ _ W H <<<"$(python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/x_grab.py" --geometry "$vellumar_window")"
  [[ $W -eq 1280 && $H -eq 1024 ]] && break
  sleep 0.2
done
[[ $W -eq 1280 && $H -eq 1024 ]] || fail "F11 gave a ${W}x${H} window, not the whole 1280x1024 screen"
xdotool key F10
for ((i = 0; i < 150; ++i)); do [[ -s window/w.status ]] && break; sleep 0.2; done
[[ -s window/w.status ]] || fail "F10 did not end the program"
[[ $(cat window/w.status) == 0 ]] || fail "the window program ended with status $(cat window/w.status)"
echo "window: the Linux pixels, F2 with Latin and Cyrillic text, F4, F12 into the settings' folder (told in Russian), F11 and F10"
