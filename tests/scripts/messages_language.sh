#!/usr/bin/env bash
# The program's own words in the user's language, the settings file as the executable reads it,
# the UTF-8 report, and the catalogue and Russian manual page in the installed tree.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
binary=${VELLUMAR_BINARY:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"

echo "== --help and refusals: Russian for LANGUAGE=ru or a Russian LANG, English otherwise"
ru_help=$(env -u LC_ALL -u LC_MESSAGES -u LANG LANGUAGE=ru "$binary" --help)
[[ $ru_help == *"Запуск:"* && $ru_help == *"report-encoding = cp866|utf-8"* ]] ||
  fail "LANGUAGE=ru --help is not Russian: ${ru_help:0:200}"
lang_help=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 "$binary" --help)
[[ $lang_help == "$ru_help" ]] || fail "LANG=ru_RU.UTF-8 gives another --help than LANGUAGE=ru"
en_help=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$binary" --help)
[[ $en_help == "Vellumar: a teaching program"* && $en_help == *"Settings: the window reads"* ]] ||
  fail "the English --help: ${en_help:0:200}"
[[ $(env -u LANGUAGE LC_ALL=de_DE.UTF-8 "$binary" --help) == "$en_help" ]] ||
  fail "a German user does not get the English text"
status=0
said=$(LANGUAGE=ru "$binary" --bogus 2>&1) || status=$?
[[ $status == 2 && $said == 'vellumar: неизвестный ключ «--bogus» (см. vellumar --help)' ]] ||
  fail "LANGUAGE=ru --bogus: status $status, $said"
status=0
said=$(LANGUAGE=en "$binary" --report-encoding koi8 2>&1) || status=$?
[[ $status == 2 && $said == 'vellumar: bad value for --report-encoding: "koi8" (cp866 or utf-8) (see vellumar --help)' ]] ||
  fail "--report-encoding koi8: status $status, $said"

echo "== the headless run's own lines on stderr: English byte for byte, Russian for LANGUAGE=ru"
# The system's reasons come from the C library's catalogue where it is installed, in UTF-8.
if [[ -f /usr/share/locale/ru/LC_MESSAGES/libc.mo ]]; then
  no_file_ru="Нет такого файла или каталога"
  no_room_ru="На устройстве не осталось свободного места"
else
  no_file_ru="No such file or directory"
  no_room_ru="No space left on device"
fi
printf 'F1\n[ F2\n' >unclosed.keys
# Each case: the status, the first stderr line in English, the same in Russian, then the
# arguments after --headless.
headless_case() {
  local status_wanted=$1 english=$2 russian=$3
  shift 3
  local language wanted said status
  for language in en ru; do
    if [[ $language == en ]]; then wanted=$english; else wanted=$russian; fi
    status=0
    said=$(LANGUAGE=$language "$binary" --headless "$@" 2>&1 >/dev/null) || status=$?
    [[ $status == "$status_wanted" && $(head -n 1 <<<"$said") == "$wanted" ]] ||
      fail "LANGUAGE=$language $*: status $status (want $status_wanted), said: $said; wanted: $wanted"
  done
}
headless_case 2 'vellumar: key script, line 2: unknown key name "Bogus"' \
  'vellumar: сценарий клавиш, строка 2: неизвестное имя клавиши "Bogus"' --keys $'Enter\n Bogus'
headless_case 2 'vellumar: key script, line 1: unknown key name "Bo\x1bgus"' \
  'vellumar: сценарий клавиш, строка 1: неизвестное имя клавиши "Bo\x1bgus"' --keys $'Bo\x1bgus'
headless_case 2 'vellumar: key file "unclosed.keys", line 2: unterminated group "["' \
  'vellumar: файл клавиш "unclosed.keys", строка 2: группа "[" не закрыта' --keys-file unclosed.keys
headless_case 2 'vellumar: key script, line 1: the character "€" in "a€" is outside code page 866' \
  'vellumar: сценарий клавиш, строка 1: символа "€" из "a€" нет в кодовой странице 866' --keys '"a€"'
headless_case 2 'vellumar: key script, line 1: bad escape "\q" in "\q"' \
  'vellumar: сценарий клавиш, строка 1: недопустимая последовательность "\q" в "\q" (допустимы только \" и \\)' \
  --keys '"\q"'
headless_case 2 'vellumar: key script, line 1: unterminated quote "ab' \
  'vellumar: сценарий клавиш, строка 1: кавычка не закрыта: "ab' --keys '"ab'
headless_case 2 'vellumar: key script, line 1: bad number "wait:x"' \
  'vellumar: сценарий клавиш, строка 1: неверное число "wait:x"' --keys 'wait:x'
headless_case 2 'vellumar: key script, line 1: "]" without an open group' \
  'vellumar: сценарий клавиш, строка 1: "]" без открытой группы' --keys 'F1 ]'
headless_case 2 'vellumar: key script, line 1: "shot:" needs a file name' \
  'vellumar: сценарий клавиш, строка 1: в "shot:" не указано имя файла' --keys 'shot:'
headless_case 2 'vellumar: key script, line 1: "wait:5" inside a group' \
  'vellumar: сценарий клавиш, строка 1: "wait:5" нельзя ставить внутри группы' --keys '[ wait:5 ]'
headless_case 2 'vellumar: key script, line 1: "Ctrl-1" has no key word on the standard BIOS keyboard service' \
  'vellumar: сценарий клавиш, строка 1: для "Ctrl-1" стандартная клавиатурная служба BIOS не даёт кода клавиши' \
  --keys 'Ctrl-1'
headless_case 1 'vellumar: cannot write the screen shot "late.png": the run ended before the script reached it' \
  'vellumar: не могу записать снимок экрана "late.png" из сценария: программа завершилась раньше, чем сценарий дошёл до него' \
  --keys 'Enter F10 shot:late.png'
headless_case 1 'vellumar: cannot write the screen shot "no/dir/a.png": No such file or directory' \
  "vellumar: не могу записать снимок экрана \"no/dir/a.png\" из сценария: $no_file_ru" --keys 'Enter shot:no/dir/a.png F10'
headless_case 1 'vellumar: cannot write the screenshot "no/dir/a.png": No such file or directory' \
  "vellumar: не могу записать снимок экрана \"no/dir/a.png\": $no_file_ru" --keys 'Enter F10' --screenshot no/dir/a.png
headless_case 1 'vellumar: cannot write the sound log "no/dir/s.log": No such file or directory' \
  "vellumar: не могу записать журнал звуков \"no/dir/s.log\": $no_file_ru" --keys 'Enter F10' --sound-log no/dir/s.log
headless_case 1 'vellumar: cannot write the text log "no/dir/t.log": No such file or directory' \
  "vellumar: не могу записать журнал текстов \"no/dir/t.log\": $no_file_ru" --keys 'Enter F10' --text-log no/dir/t.log
headless_case 203 'Runtime error 203: heap overflow' 'Ошибка выполнения 203: переполнение кучи' \
  --heap-limit 0 --keys Enter
if [[ -w /dev/full ]]; then
  for language in en ru; do
    status=0
    said=$(LANGUAGE=$language "$binary" --headless --keys 'Enter F10' 2>&1 >/dev/full) || status=$?
    if [[ $language == en ]]; then
      wanted='vellumar: cannot write the console lines on standard output: No space left on device'
    else
      wanted="vellumar: не могу вывести строки консоли в стандартный вывод: $no_room_ru"
    fi
    [[ $status == 1 && $said == "$wanted" ]] || fail "LANGUAGE=$language stdout on /dev/full: status $status, $said"
  done
fi

echo "== every message the sources mark has its Russian text"
if command -v xgettext >/dev/null && command -v msgcmp >/dev/null; then
  source_dir=${VELLUMAR_SOURCE_DIR:?}
  (cd "$source_dir" && xgettext --from-code=UTF-8 -k -kTr --c++ --no-location -o "$work/vellumar.pot" \
    shell/*.cpp hosts/main.cpp hosts/sdl/*.cpp hosts/headless/*.cpp)
  msgcmp "$source_dir/po/ru.po" "$work/vellumar.pot" 2>"$work/msgcmp.log" ||
    fail "messages without a Russian text: $(grep -v 'not used' "$work/msgcmp.log")"
  if grep -q 'msgstr ""$' <(msgattrib --untranslated --no-obsolete "$source_dir/po/ru.po" | tail -n +4); then
    fail "the catalogue has untranslated messages"
  fi
fi

echo "== the report in UTF-8 on request, the DOS bytes by default"
keys='Enter F2 "2sin(3x+1)" Enter F4 F2 "r.txt" Enter F10'
"$binary" --headless --keys "$keys" >/dev/null
cp r.txt dos.txt
"$binary" --headless --report-encoding utf-8 --keys "$keys" >/dev/null
iconv -f CP866 -t UTF-8 dos.txt | tr -d '~' | cmp - r.txt || fail "the UTF-8 report is not the DOS one's letters"
grep -q '~' dos.txt || fail "the default report lost its colour markers"
[[ $(file -b --mime r.txt) == "text/plain; charset=utf-8" ]] || fail "file says: $(file -b --mime r.txt)"

echo "== the settings file: the window reads it, a broken one is one line; headless reads none"
mkdir -p config/vellumar
printf 'report-encoding = utf-8\nscale = huge\n' >config/vellumar/vellumar.conf
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" LANGUAGE=ru \
  "$binary" 2>&1 >/dev/null) || status=$?
first=$(head -n 1 <<<"$said")
[[ $first == "vellumar: файл настроек \"$work/config/vellumar/vellumar.conf\", строка 2: неверное значение для scale: \"huge\" (integer, fit или от 1 до 16); взяты значения по умолчанию" ]] ||
  fail "the broken settings file: $first"
[[ $status == 1 ]] || fail "without a display the window run ends with $status"
said=$(XDG_CONFIG_HOME="$work/config" "$binary" --headless --keys "$keys" 2>&1 >/dev/null)
[[ -z $said ]] || fail "a headless run read the settings: $said"
cmp -s r.txt dos.txt || fail "the headless run took the settings' report encoding"

echo "== the installed tree: the catalogue, the Russian manual page, a Russian --help"
cmake --install "$build" --prefix "$work/tree" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
[[ -f tree/share/locale/ru/LC_MESSAGES/vellumar.mo ]] || fail "no installed catalogue"
manual=$(ls tree/share/man/ru/man1/vellumar.1* 2>/dev/null | head -n 1)
[[ -n $manual ]] || fail "no Russian manual page installed"
if command -v man >/dev/null; then
  page=$(MANPATH="$work/tree/share/man" LANGUAGE=ru man -L ru vellumar 2>/dev/null | col -b || true)
  [[ $page == *"учебная программа о тригонометрических функциях"* ]] ||
    fail "man -L ru vellumar: ${page:0:200}"
fi
[[ $(LANGUAGE=ru tree/bin/vellumar --help) == "$ru_help" ]] || fail "the installed program's --help is not Russian"
echo "ok"
