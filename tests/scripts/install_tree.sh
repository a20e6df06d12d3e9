#!/usr/bin/env bash
# The installed tree works wherever it was installed and wherever it was moved afterwards: the
# moved program, run from a third directory (and through a link on the PATH), shows the same
# screens with the same texts as the build tree; the installed binaries are stripped and
# hardened; and a tree without its font still runs and says once where it looked.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
binary=${VELLUMAR_BINARY:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
for file in bin/vellumar lib/vellumar/libvellumar_window.so; do
  [[ -f "$work/first/$file" ]] || continue  # a build without the window has no module
  # Read whole, not piped into grep -q: under pipefail a reader stopped early fails the pipe.
  sections=$(readelf -S --wide "$work/first/$file")
  if grep -Eq '\.(symtab|debug_[a-z]+|comment) ' <<<"$sections"; then
    fail "the installed $file is not stripped of its symbols, debugging information and .comment"
  fi
  # As distributions build theirs: relocations read-only once loaded and every symbol bound at
  # start, stack guards in the functions with arrays.
  grep -q ' GNU_RELRO ' <<<"$(readelf -lW "$work/first/$file")" || fail "the installed $file has no RELRO"
  grep -Eq '\(FLAGS\) .*BIND_NOW|\(FLAGS_1\) .* NOW' <<<"$(readelf -dW "$work/first/$file")" ||
    fail "the installed $file does not bind its symbols at start"
  grep -Eq ' UND __stack_chk_fail(@|$)' <<<"$(readelf --dyn-syms -W "$work/first/$file")" ||
    fail "the installed $file has no stack protector"
done
grep -Eq '\(FLAGS_1\) .* PIE' <<<"$(readelf -dW "$work/first/bin/vellumar")" ||
  fail "the installed executable is not position-independent"
mv "$work/first" "$work/moved"
mkdir "$work/third" "$work/reference" "$work/path"
ln -s "$work/moved/bin/vellumar" "$work/path/vellumar"

# Screens whose texts come from both data files: the analysis (the font) and help (the text).
keys='Enter F2 "2sin(3x+1)" Enter F4 shot:analysis.png Esc F1 shot:help.png Esc F10'
cp "$source_dir/assets/vgarus.fnt" "$source_dir/assets/readme.txt" "$work/reference/"
(cd "$work/reference" && "$binary" --headless --seed 1 --keys "$keys" >/dev/null)

expect_console() {
  local want
  want=$(printf 'Loading Engine... Please wait...\nOk\nUntil next time...')
  [[ "$(cat "$1")" == "$want" ]] || fail "standard output was: $(cat "$1")"
}

# run NAME PROGRAM: the session in a fresh directory under the third one.
run() {
  local name=$1 program=$2
  mkdir "$work/third/$name"
  cd "$work/third/$name"
  status=0
  "$program" --headless --seed 1 --keys "$keys" >out.txt 2>err.txt || status=$?
  [[ $status -eq 0 ]] || fail "$name: exit status $status; errors: $(cat err.txt)"
  expect_console out.txt
}

for how in moved link; do
  program="$work/moved/bin/vellumar"
  [[ $how == link ]] && program="$work/path/vellumar"
  run "$how" "$program"
  [[ ! -s err.txt ]] || fail "$how: unexpected messages: $(cat err.txt)"
  for shot in analysis help; do
    cmp -s "$shot.png" "$work/reference/$shot.png" ||
      fail "$how: the $shot screen differs from the build tree's"
  done
done

# No font anywhere: the program runs as before, its texts invisible, and says so in one line
# that names every place it looked.
rm "$work/moved/share/vellumar/vgarus.fnt"
run no-font "$work/moved/bin/vellumar"
[[ $(wc -l <err.txt) -eq 1 ]] || fail "no font: expected one line on stderr, got: $(cat err.txt)"
for place in "the current directory" "$work/moved/bin" "$work/moved/share/vellumar"; do
  grep -qF -- "$place" err.txt || fail "no font: the message does not name $place: $(cat err.txt)"
done
grep -qF vgarus.fnt err.txt || fail "no font: the message does not name the font: $(cat err.txt)"
cmp -s analysis.png "$work/reference/analysis.png" &&
  fail "no font: the analysis screen still has its texts"
# The font in the current directory is enough, as it always was.
cp "$source_dir/assets/vgarus.fnt" .
"$work/moved/bin/vellumar" --headless --seed 1 --keys "$keys" >/dev/null 2>err.txt
[[ ! -s err.txt ]] || fail "font in the current directory: messages: $(cat err.txt)"
cmp -s analysis.png "$work/reference/analysis.png" ||
  fail "font in the current directory: the analysis screen differs"
echo "ok"
