#!/usr/bin/env bash
# Two users and a shared sticky folder (mode 1777): mallory plants links there to alice's files;
# alice's every output (report, --screenshot, shot:, --sound-log) onto the link's name is refused
# as the system refuses her shell, and her file stays as it was; a dangling link to a name in her
# home makes nothing there. Her own link in the same place is followed, as the system follows it
# for her. Needs root (the test makes both users and removes them) and fs.protected_symlinks=1
# (Debian's default); skipped otherwise.
set -uo pipefail
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root to make the two users"
  exit 77
fi
if [[ $(cat /proc/sys/fs/protected_symlinks 2>/dev/null) != 1 ]]; then
  echo "skipped: fs.protected_symlinks is not 1 here, so the system follows any link"
  exit 77
fi
for tool in setpriv useradd userdel; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

suffix=$(head -c 4 /dev/urandom | od -An -tx1 | tr -d ' \n')
alice=vlm-alice-$suffix
mallory=vlm-mallory-$suffix
work=$(mktemp -d)
cleanup() {
  userdel "$alice" 2>/dev/null
  userdel "$mallory" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
useradd --system --no-create-home --user-group --shell /usr/sbin/nologin "$alice" &&
  useradd --system --no-create-home --user-group --shell /usr/sbin/nologin "$mallory" || {
  echo "FAIL: cannot make the two users"
  exit 1
}
as() {  # user command...
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"
}

chmod 755 "$work"
# A copy of the program that both users can run, with its font beside it.
cp "$binary" "$work/vellumar" && chmod 755 "$work/vellumar"
cp "$source_dir/assets/vgarus.fnt" "$work/" && chmod 644 "$work/vgarus.fnt"
shared=$work/shared
home=$work/alice
mkdir "$shared" "$home" && chmod 1777 "$shared" && chown "$alice:$alice" "$home" && chmod 755 "$home"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

run_output() {  # output target: alice runs it in the shared folder; prints stderr
  local output=$1 target=$2
  local -a args
  case $output in
    report) args=(--keys "Enter F2 \"2sin(3x+1)\" Enter F4 F2 \"$target\" Enter") ;;
    screenshot) args=(--keys 'Enter F2 "2sin(3x+1)" Enter' --screenshot "$target") ;;
    shot) args=(--keys "Enter F2 \"2sin(3x+1)\" Enter shot:$target") ;;
    soundlog) args=(--sound-log "$target"
      --keys 'Enter F2 "1000000000000000000000000000000000000000sin(x)" Enter') ;;
  esac
  (cd "$shared" && timeout 10 setpriv --reuid="$alice" --regid="$alice" --init-groups -- \
    "$work/vellumar" --headless --seed 1 "${args[@]}" 2>&1 >/dev/null)
}

for output in report screenshot shot soundlog; do
  target=T
  [[ $output == screenshot || $output == shot ]] && target=T.png
  # The precious file and what the shell itself does with mallory's link.
  rm -f "$shared/$target" "$home/precious.txt" "$home/made.txt"
  as "$alice" sh -c "echo 'alice wrote this' >'$home/precious.txt'"
  as "$mallory" ln -s "$home/precious.txt" "$shared/$target"
  if as "$alice" sh -c "echo x >'$shared/$target'" 2>/dev/null; then
    fail "$output: the system let alice follow mallory's link; the setting does not hold"
    continue
  fi
  before=$(sha256sum <"$home/precious.txt")
  err=$(run_output "$output" "$target")
  status=$?
  [[ $(sha256sum <"$home/precious.txt") == "$before" ]] ||
    fail "$output: mallory's link made alice's program overwrite precious.txt"
  [[ -L $shared/$target && $(readlink "$shared/$target") == "$home/precious.txt" ]] ||
    fail "$output: mallory's link is gone or changed"
  if [[ $output == report ]]; then
    [[ $status -eq 0 ]] || fail "$output: status $status: $err"
  else
    [[ $status -eq 1 ]] || fail "$output: a refused output gave status $status"
    [[ $err == *"Permission denied"* ]] || fail "$output: the message says: $err"
  fi

  # A dangling link into alice's home: nothing may be made there.
  rm -f "$shared/$target"
  as "$mallory" ln -s "$home/made.txt" "$shared/$target"
  err=$(run_output "$output" "$target")
  [[ ! -e $home/made.txt ]] || fail "$output: mallory's dangling link made $home/made.txt"
  [[ $output == report || $err == *"Permission denied"* ]] ||
    fail "$output: through a dangling link the message says: $err"

  # Alice's own link in the same place is hers to follow.
  rm -f "$shared/$target"
  as "$alice" ln -s "$home/precious.txt" "$shared/$target"
  err=$(run_output "$output" "$target")
  status=$?
  [[ $status -eq 0 ]] || fail "$output: through alice's own link: status $status: $err"
  [[ $(sha256sum <"$home/precious.txt") != "$before" ]] ||
    fail "$output: alice's own link was not followed"
  [[ -L $shared/$target ]] || fail "$output: alice's own link was replaced"
  [[ $(stat -c %U "$home/precious.txt") == "$alice" ]] || fail "$output: precious.txt changed owner"
  leftovers=$(find "$shared" "$home" -name '.vellumar-*' | head -n 3)
  [[ -z $leftovers ]] || fail "$output: temporary files left: $leftovers"
done

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo ok
