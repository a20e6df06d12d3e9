#!/usr/bin/env bash
# Every output (report, --screenshot, shot:, --sound-log) onto every kind of target: the exit
# status, the message, and what the target is afterwards (bytes, type, inode, mode, owner, ACL),
# with no temporary file left. Cases that need root (mknod, mount, another user) or setfacl are
# skipped without it.
set -uo pipefail
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}

work=$(mktemp -d)
mounted=""
cleanup() {
  [[ -n $mounted ]] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
cp "$source_dir/assets/vgarus.fnt" "$work/"
# A copy that the user nobody can reach wherever the build tree is.
cp "$binary" "$work/vellumar" && chmod 755 "$work/vellumar"
binary=$work/vellumar
umask 022

failures=0
skipped=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
is_root() { [[ $(id -u) -eq 0 ]]; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }

# The four outputs. Each runs the program in the current directory with target T; the report is
# saved from the analysis window, so its failures show in the program and the status stays 0.
run_output() {  # output target [runner...]
  local output=$1 target=$2
  shift 2
  case $output in
    report) "$@" "$binary" --headless --seed 1 \
      --keys "Enter F2 \"2sin(3x+1)\" Enter F4 F2 \"$target\" Enter" ;;
    screenshot) "$@" "$binary" --headless --seed 1 --keys 'Enter F2 "2sin(3x+1)" Enter' \
      --screenshot "$target" ;;
    shot) "$@" "$binary" --headless --seed 1 --keys "Enter F2 \"2sin(3x+1)\" Enter shot:$target" ;;
    # An overflowing function sounds the error tune.
    soundlog) "$@" "$binary" --headless --seed 1 --sound-log "$target" \
      --keys 'Enter F2 "1000000000000000000000000000000000000000sin(x)" Enter' ;;
  esac
}

# The bytes each output writes, made once in a plain directory.
mkdir "$work/ref" && cp "$work/vgarus.fnt" "$work/ref/" && cd "$work/ref" || exit 1
for output in report screenshot shot soundlog; do
  run_output "$output" "$output.ref" >/dev/null 2>&1 || fail "$output: the reference run failed"
  [[ -s $output.ref ]] || fail "$output: the reference output is empty"
done
cmp -s screenshot.ref shot.ref || fail "--screenshot and shot: of the same screen differ"

state() {  # what a target is: type, inode, mode, owner, links and content
  local sum="-"
  [[ -f $1 && -r $1 ]] && sum=$(sha256sum <"$1" | cut -c1-16)
  stat -L -c '%F %i %a %U %G %h' "$1" 2>/dev/null | tr '\n' ' ' || true
  echo "$sum"
}
leftovers() { find "$work/case" -name '.vellumar-*' 2>/dev/null | head -n 3; }

# One case: a setup that makes the target T in the current directory (or names another target), the expected outcome and
# an optional runner (as_nobody, a ulimit wrapper).
#   new       a new regular file with the output's bytes, mode 644
#   replaced  the old file replaced: new bytes, new inode, old mode and owner kept
#   inplace   the old file overwritten where it is: new bytes, same inode, mode, owner and links
#   refused   status 1 and a message naming T (the report: status 0), the target untouched
#   direct    the bytes went to the FIFO's reader, the FIFO is still there
run_case() {  # name output expect setup [runner...]
  local name=$1 output=$2 expect=$3 setup=$4
  shift 4
  local label="$name / $output"
  rm -rf "$work/case"
  mkdir "$work/case" && chmod 755 "$work/case" && cp "$work/vgarus.fnt" "$work/case/"
  cd "$work/case" || return
  local target=T
  [[ $output == screenshot || $output == shot ]] && target=T.png
  if ! "$setup" "$target"; then
    echo "skipped: $label (cannot be set up here)"
    skipped=$((skipped + 1))
    return
  fi
  local follow=$target
  [[ -L $target ]] && follow=$(readlink -f "$target")
  local before acl_before=""
  before=$(state "$follow")
  command -v getfacl >/dev/null && acl_before=$(getfacl -cp "$follow" 2>/dev/null)
  local status=0 err
  err=$(timeout 10 bash -c "$(declare -f run_output as_nobody limit_files); binary='$binary'; \
    run_output \"\$@\" 2>&1 >/dev/null" _ "$output" "$target" "$@") || status=$?
  [[ $status -eq 124 ]] && { fail "$label: hung"; return; }
  local after
  after=$(state "$follow")
  local ref_sum
  ref_sum=$(sha256sum <"$work/ref/$output.ref" | cut -c1-16)
  local ok_status=0
  case $expect in
    refused)
      [[ $output != report ]] && ok_status=1
      [[ $after == "$before" ]] || fail "$label: the target changed: $before -> $after"
      if [[ $output != report && $err != *"\"$target\""* ]]; then
        fail "$label: the message does not name the target: $err"
      fi
      ;;
    new)
      [[ $after == "regular file "*" 644 "*" $ref_sum" ]] || fail "$label: not the new file: $after"
      ;;
    replaced | inplace)
      read -r -a b <<<"$before"
      read -r -a a <<<"$after"
      # Fields after "regular file": inode mode user group links sum.
      [[ ${a[7]} == "$ref_sum" ]] || fail "$label: the content is not the new one ($after)"
      [[ ${a[3]} == "${b[3]}" && ${a[4]} == "${b[4]}" && ${a[5]} == "${b[5]}" ]] ||
        fail "$label: mode or owner not kept: $before -> $after"
      [[ ${a[6]} == "${b[6]}" ]] || fail "$label: the link count changed: $before -> $after"
      if command -v getfacl >/dev/null; then
        [[ $(getfacl -cp "$follow" 2>/dev/null) == "$acl_before" ]] ||
          fail "$label: the ACL changed: $acl_before -> $(getfacl -cp "$follow" 2>/dev/null)"
      fi
      if [[ $expect == inplace ]]; then
        [[ ${a[2]} == "${b[2]}" ]] || fail "$label: not written in place: $before -> $after"
      else
        [[ ${a[2]} != "${b[2]}" ]] || fail "$label: not replaced: $before -> $after"
      fi
      ;;
    direct)
      wait "$(cat reader.pid)" 2>/dev/null
      [[ -p $target ]] || fail "$label: the FIFO is gone"
      cmp -s received "$work/ref/$output.ref" || fail "$label: the reader did not get the bytes"
      ;;
  esac
  [[ $status -eq $ok_status ]] || fail "$label: exit status $status, wanted $ok_status: $err"
  [[ -L $target || $name != *symlink* ]] || fail "$label: the link was replaced"
  local left
  left=$(leftovers)
  [[ -z $left ]] || fail "$label: temporary files left: $left"
  cd "$work" || exit 1
  [[ -n $mounted ]] && { umount "$mounted"; mounted=""; }
}

# The setups: each makes T (the target name) in the current directory.
new_file() { :; }
mode_640() { echo old >"$1" && chmod 640 "$1"; }
mode_666() { echo old >"$1" && chmod 666 "$1"; }
symlink() { echo old >real && ln -s real "$1"; }
dangling_symlink() { ln -s missing "$1"; }
hard_link() { echo old >"$1" && ln "$1" other; }
directory() { mkdir "$1"; }
missing_folder() { target="missing/$1"; }
read_only_file() { echo old >"$1" && chmod 444 "$1"; }
read_only_dir_writable_file() {
  echo old >"$1" && chmod 666 "$1" && chmod 555 .
}
sticky_other_users_file() {
  is_root || return 1
  chmod 1777 . && echo old >"$1" && chmod 666 "$1"
}
device_copy_of_full() { is_root && mknod "$1" c 1 7 && chmod 666 "$1"; }
fifo_without_reader() { mkfifo "$1" && chmod 666 "$1"; }
fifo_with_reader() {
  mkfifo "$1" && chmod 666 "$1" || return 1
  (cat "$1" >received) &
  echo $! >reader.pid
}
full_tmpfs() {
  is_root || return 1
  mkdir fs && mount -t tmpfs -o size=64k tmpfs fs 2>/dev/null || return 1
  mounted=$PWD/fs
  echo old >"fs/$1" && cp vgarus.fnt fs/ 2>/dev/null
  dd if=/dev/zero of=fs/filler bs=4k 2>/dev/null
  cd fs
}
existing_file() { echo old >"$1" && chmod 644 "$1"; }
# A named user's entry whose mask is wider than the group's own entry.
file_with_acl() {
  command -v setfacl >/dev/null || return 1
  echo old >"$1" && chmod 640 "$1" && setfacl -m u:nobody:rw-,g::r--,m::rw- "$1" 2>/dev/null
}

limit_files() { bash -c 'ulimit -f 0; exec "$@"' _ "$@"; }

for output in report screenshot shot soundlog; do
  run_case "new file" "$output" new new_file
  run_case "existing file, mode 640" "$output" replaced mode_640
  run_case "existing file, mode 666" "$output" replaced mode_666
  run_case "symlink" "$output" replaced symlink
  run_case "file with an ACL" "$output" replaced file_with_acl
  run_case "dangling symlink" "$output" new dangling_symlink
  run_case "hard link" "$output" inplace hard_link
  run_case "directory" "$output" refused directory
  run_case "missing folder" "$output" refused missing_folder
  run_case "read-only file" "$output" refused read_only_file
  run_case "device copy of /dev/full" "$output" refused device_copy_of_full
  run_case "FIFO without a reader" "$output" refused fifo_without_reader
  run_case "FIFO with a reader" "$output" direct fifo_with_reader
  run_case "full tmpfs" "$output" refused full_tmpfs
  run_case "ulimit -f 0" "$output" refused existing_file limit_files
  if is_root; then
    # The superuser may write any directory; these cases are about a user who may not.
    run_case "read-only directory, writable file" "$output" inplace \
      read_only_dir_writable_file as_nobody
    run_case "sticky directory, another user's file" "$output" inplace \
      sticky_other_users_file as_nobody
  else
    run_case "read-only directory, writable file" "$output" inplace read_only_dir_writable_file
    echo "skipped: sticky directory, another user's file / $output (needs root to act as nobody)"
    skipped=$((skipped + 1))
  fi
done

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  exit 1
fi
if [[ $skipped -gt 0 ]]; then
  echo "ok, $skipped cases skipped"
  is_root || exit 77
fi
echo ok
