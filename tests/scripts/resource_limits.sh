#!/usr/bin/env bash
# Limits a user or a system may set: a whole session under a 256 KB stack and a 16 MB address
# space; too little of either gives one line and status 1, never a signal; a 64 MiB key script
# stays within 4 bytes of memory per byte; F1 on a 1 GB file finishes and shows its lines.
set -uo pipefail
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
# A sanitizer's shadow memory takes terabytes of address space and its frames more stack: the
# limits here are about the program as it ships.
# (Read whole first: with pipefail, grep -q leaving early would fail the pipe with SIGPIPE.)
libraries=$(ldd "$binary" 2>/dev/null)
if grep -Eq 'lib(asan|tsan|msan|ubsan)' <<<"$libraries"; then
  echo "skipped: the binary is built with a sanitizer"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/assets/vgarus.fnt" "$source_dir/assets/readme.txt" "$work/"
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

session='Enter F2 "2sin(3x+1)" Enter F4 F2 "report.txt" Enter F1 Esc F5 wait:3000 Esc
         F2 "1000000000000000000000000000000000000000sin(x)" Enter Enter shot:shot.png F10'
run_session() {  # dir, then the limits as ulimit options
  local dir=$1
  shift
  mkdir -p "$dir" && cp vgarus.fnt readme.txt "$dir/"
  (cd "$dir" && ulimit "$@" && exec "$binary" --headless --seed 3 --keys "$session" \
    --screenshot end.png --sound-log sound.log >console.txt 2>err.txt)
}

run_session free -s unlimited || fail "the session without limits failed: $(cat free/err.txt)"
for limits in "-s 256" "-v 16384" "-s 256 -v 16384"; do
  dir="limited${limits// /}"
  # shellcheck disable=SC2086
  run_session "$dir" $limits
  status=$?
  [[ $status -eq 0 ]] || fail "ulimit $limits: status $status: $(cat "$dir/err.txt")"
  for file in console.txt report.txt shot.png end.png sound.log; do
    cmp -s "free/$file" "$dir/$file" || fail "ulimit $limits: $file differs from the free run"
  done
done

# Too little stack: one line naming it and status 1, never a signal.
run_session short-s32 -s 32
status=$?
if [[ $status -ne 1 || $(wc -l <short-s32/err.txt) -ne 1 ]]; then
  fail "ulimit -s 32: status $status, wanted 1 with one line: $(cat short-s32/err.txt)"
fi

# Too little memory, at every limit from where the system's loader can no longer map the
# libraries (it says so itself, status 127, before the program runs) up to where the session
# fits: never a signal. Where the program's own start-up cannot get its memory it says so in one
# line with status 1; where only a screen capture cannot, that is the program's heap overflow,
# reported as run-time error 203 (and the shots the run never reached are named after it). Where
# the bands lie depends on the build, so the whole range is walked and the message band must be
# met at least once.
said_out_of_memory=0
for ((limit_kb = 4000; limit_kb <= 8400; limit_kb += 200)); do
  dir="short-v$limit_kb"
  run_session "$dir" -v "$limit_kb"
  status=$?
  first=$(head -n 1 "$dir/err.txt")
  case $status in
    0 | 127) ;;
    1)
      [[ $first == "vellumar: out of memory" && $(wc -l <"$dir/err.txt") -eq 1 ]] ||
        fail "ulimit -v $limit_kb: status 1 with: $(cat "$dir/err.txt")"
      said_out_of_memory=1
      ;;
    203)
      [[ $first == "Runtime error 203: heap overflow" ]] ||
        fail "ulimit -v $limit_kb: status 203 with: $(cat "$dir/err.txt")"
      ;;
    *) fail "ulimit -v $limit_kb: status $status: $(cat "$dir/err.txt")" ;;
  esac
done
((said_out_of_memory)) || fail "no address-space limit gave the out-of-memory message"

# A 64 MiB key script of one long text: peak memory at most 4 bytes per byte of script, and under
# an address-space limit the run says it is out of memory.
python3 -c '
import sys
size = 64 * 1024 * 1024
sys.stdout.write("Enter \"" + "a" * (size - 8) + "\"")' >big.keys
size=$(stat -c %s big.keys)
peak_kb=$(/usr/bin/time -f %M "$binary" --headless --keys-file big.keys --time-limit 1000 \
  2>&1 >/dev/null | tail -n 1)
if [[ ! $peak_kb =~ ^[0-9]+$ ]] || ((peak_kb * 1024 > 4 * size)); then
  fail "a $size-byte key script peaked at ${peak_kb} KB, over 4 bytes per byte"
else
  echo "a $size-byte key script: peak $((peak_kb / 1024)) MiB"
fi
for limit_kb in 65536 131072; do
  status=0
  err=$( (ulimit -v $limit_kb && exec "$binary" --headless --keys-file big.keys \
    --time-limit 1000) 2>&1 >/dev/null) || status=$?
  if [[ $status -ne 1 || $err != "vellumar: out of memory" ]]; then
    fail "ulimit -v $limit_kb with the large script: status $status: $err"
  fi
done
rm big.keys

# F1 on a 1 GB sparse help file, with line ends at its start and without any.
for kind in lines none; do
  mkdir "help-$kind" && cp vgarus.fnt "help-$kind/"
  if [[ $kind == lines ]]; then printf 'first\r\nsecond\r\n' >"help-$kind/readme.txt"; fi
  truncate -s 1G "help-$kind/readme.txt"
  status=0
  (cd "help-$kind" && exec timeout 20 "$binary" --headless --keys 'Enter F1' \
    --screenshot help.png >/dev/null 2>err.txt) || status=$?
  [[ $status -eq 0 ]] || fail "F1 on a 1 GB file ($kind): status $status"
done
# The file with lines shows them: its screen differs from the one without.
cmp -s help-lines/help.png help-none/help.png && fail "F1 showed no lines of the 1 GB file"

# Standard output whose reader is gone: no SIGPIPE; the screenshot and the sound log are still
# written, and the lost console lines make the run fail with a message.
mkdir epipe && cp vgarus.fnt epipe/
(cd epipe && python3 - "$binary" <<'PY'
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
run = subprocess.run([sys.argv[1], "--headless", "--keys", "Enter F10", "--screenshot", "end.png",
                      "--sound-log", "sound.log"], stdout=write_end, stderr=subprocess.PIPE)
err = run.stderr.decode()
ok = (run.returncode == 1 and "standard output" in err and os.path.getsize("end.png") > 0
      and os.path.exists("sound.log"))
if not ok:
    print(f"FAIL: standard output without a reader: status {run.returncode}: {err}")
    sys.exit(1)
PY
) || failures=$((failures + 1))

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo ok
