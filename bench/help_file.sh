#!/usr/bin/env bash
# What F1 costs on a huge help file: the median time of a headless run that opens the help window
# on a 1 GB sparse readme.txt (with two lines at its start, and without any line end), less the
# same run without F1. Usage: bench/help_file.sh [BINARY] [RUNS]
set -euo pipefail
binary=${1:-${VELLUMAR_BINARY:-$(dirname "$0")/../build/vellumar}}
runs=${2:-30}
binary=$(realpath "$binary")
source_dir=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$source_dir/assets/vgarus.fnt" .

median_ms() {  # the command's median wall time over $runs runs, in ms
  local times=() start end
  for _ in $(seq "$runs"); do
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'
}

base=$(median_ms "$binary" --headless --keys 'Enter')
for kind in lines none; do
  rm -f readme.txt
  [[ $kind == lines ]] && printf 'first\r\nsecond\r\n' >readme.txt
  truncate -s 1G readme.txt
  with=$(median_ms "$binary" --headless --keys 'Enter F1')
  echo "F1 on a 1 GB sparse readme.txt ($kind): run ${with} ms, without F1 ${base} ms"
done
