#!/usr/bin/env bash
# The guide from the menu: the menu entry's action runs `vellumar --guide`, which hands the
# guide's page for the user's language to xdg-open (a stand-in here that notes what it was
# given), in the build tree and in an installed tree; the pages are HTML made by the build.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"

# The stand-in opener: its arguments, one a line, and the status it is told to end with.
mkdir fake
cat >fake/xdg-open <<'OPENER'
#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done >"$OPENED"
exit "${OPENER_STATUS:-0}"
OPENER
chmod +x fake/xdg-open
export OPENED="$work/opened.txt"

# opens_with WANTED_PAGE COMMAND...: the command opened exactly that page, with status 0.
opens_with() {
  local wanted=$1
  shift
  rm -f "$OPENED"
  local status=0 said
  said=$(PATH="$work/fake:$PATH" "$@" 2>&1) || status=$?
  [[ $status == 0 && -z $said ]] || fail "$*: status $status, said: $said"
  [[ -f $OPENED && $(cat "$OPENED") == "$wanted" ]] ||
    fail "$*: opened $(cat "$OPENED" 2>/dev/null || echo nothing), not $wanted"
}

echo "== the pages are HTML in the user's language, with working pictures"
for page in GUIDE.html GUIDE.ru.html; do
  [[ -f $build/doc/$page ]] || fail "the build made no $page"
  head -n 1 "$build/doc/$page" | grep -qi '<!doctype html>' || fail "$page is no HTML page"
  grep -q '<table>' "$build/doc/$page" || fail "$page lost the guide's tables"
  grep -q '```\|\*\*' "$build/doc/$page" && fail "$page shows Markdown marks: $(grep -m1 '```\|\*\*' "$build/doc/$page")"
  for picture in $(grep -o 'src="[^"]*"' "$build/doc/$page" | sed 's/src="//; s/"$//'); do
    [[ -f $build/doc/$picture ]] || fail "$page shows a missing picture $picture"
  done
done
grep -q '<html lang="ru">' "$build/doc/GUIDE.ru.html" || fail "the Russian page is not marked Russian"
grep -q 'href="GUIDE.ru.html"' "$build/doc/GUIDE.html" || fail "the English page does not link the Russian page"

echo "== vellumar --guide in the build tree: the page of the user's language"
opens_with "$build/doc/GUIDE.ru.html" env -u LC_ALL -u LC_MESSAGES -u LANG LANGUAGE=ru "$binary" --guide
opens_with "$build/doc/GUIDE.ru.html" env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 "$binary" --guide
opens_with "$build/doc/GUIDE.html" env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$binary" --guide
opens_with "$build/doc/GUIDE.html" env -u LANGUAGE LC_ALL=de_DE.UTF-8 "$binary" --guide

echo "== --guide alone; a failing opener is told and is status 1"
status=0
said=$("$binary" --guide --mute 2>&1) || status=$?
[[ $status == 2 && $said == 'vellumar: --guide is given alone (see vellumar --help)' ]] ||
  fail "--guide --mute: status $status, $said"
status=0
said=$(PATH="$work/fake:$PATH" OPENER_STATUS=4 LANGUAGE=en "$binary" --guide 2>&1) || status=$?
[[ $status == 1 && $said == "vellumar: cannot open the guide \"$build/doc/GUIDE.html\": xdg-open ended with status 4" ]] ||
  fail "a failing xdg-open: status $status, $said"
status=0
said=$(PATH="$work/fake:$PATH" OPENER_STATUS=4 LANGUAGE=ru "$binary" --guide 2>&1) || status=$?
[[ $status == 1 && $said == "vellumar: не могу открыть руководство \"$build/doc/GUIDE.ru.html\": xdg-open завершился с кодом 4" ]] ||
  fail "a failing xdg-open in Russian: status $status, $said"
mkdir -p no-opener
ln -s "$(command -v env)" no-opener/env
status=0
said=$(PATH="$work/no-opener" LANGUAGE=en "$binary" --guide 2>&1) || status=$?
[[ $status == 1 && $said == "vellumar: cannot open the guide \"$build/doc/GUIDE.html\": cannot start xdg-open: No such file or directory" ]] ||
  fail "no xdg-open: status $status, $said"

echo "== the installed tree: the pages, the menu entry's action, the page it opens"
cmake --install "$build" --prefix "$work/tree" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
docs=$work/tree/share/doc/vellumar
for page in GUIDE.html GUIDE.ru.html; do
  cmp -s "$docs/$page" "$build/doc/$page" || fail "the installed $page is not the built one"
done
[[ -f $docs/guide/main.png ]] || fail "the installed guide has no pictures"
desktop=$work/tree/share/applications/vellumar.desktop
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [[ -z $out ]] || fail "desktop-file-validate: $out"
fi
grep -qx 'Actions=guide;' "$desktop" || fail "the menu entry has no guide action"
action=$(awk '/^\[Desktop Action guide\]$/ {in_action = 1; next} /^\[/ {in_action = 0}
  in_action && /^Exec=/ {sub(/^Exec=/, ""); print}' "$desktop")
[[ -n $action ]] || fail "the guide action has no Exec line"
grep -q '^Name\[ru\]=Руководство' <(sed -n '/^\[Desktop Action guide\]$/,$p' "$desktop") ||
  fail "the guide action has no Russian name"
# The Exec line as the menu runs it: its words, with the installed program on PATH.
read -r -a words <<<"$action"
opens_with "$docs/GUIDE.ru.html" env PATH="$work/fake:$work/tree/bin:$PATH" LANGUAGE=ru "${words[@]}"
opens_with "$docs/GUIDE.html" env PATH="$work/fake:$work/tree/bin:$PATH" LANGUAGE=en "${words[@]}"
# A tree moved elsewhere still finds its own pages.
mv "$work/tree" "$work/moved"
opens_with "$work/moved/share/doc/vellumar/GUIDE.ru.html" env LANGUAGE=ru "$work/moved/bin/vellumar" --guide
echo "ok"
