#!/usr/bin/env bash
# Times the whole headless process from start to quit (`vellumar --headless --keys 'Enter F10'`)
# and prints the median wall time. Usage: bench/process_startup.sh [BINARY] [RUNS]
set -euo pipefail
binary=${1:-${VELLUMAR_BINARY:-$(dirname "$0")/../build/vellumar}}
runs=${2:-200}
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 10 --runs "$runs" --export-json times.json -N \
    "$binary --headless --keys 'Enter F10'" >/dev/null
  python3 -c 'import json; r = json.load(open("times.json"))["results"][0]; m, n = r["median"], len(r["times"]); print(f"median {m * 1000:.2f} ms over {n} runs (hyperfine)")'
  exit 0
fi

for _ in $(seq 10); do "$binary" --headless --keys 'Enter F10' >/dev/null; done
times=()
# Bash's own clock where it has one (microseconds), so that no other process falls inside the
# timed span; else date.
if [[ -n ${EPOCHREALTIME:-} ]]; then
  for _ in $(seq "$runs"); do
    start=${EPOCHREALTIME/[.,]/}
    "$binary" --headless --keys 'Enter F10' >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    times+=($(((end - start) * 1000)))
  done
else
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$binary" --headless --keys 'Enter F10' >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
fi
printf '%s\n' "${times[@]}" | sort -n | awk '
  { t[NR] = $1 }
  END {
    m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "median %.2f ms over %d runs (min %.2f, max %.2f)\n", m / 1e6, NR, t[1] / 1e6, t[NR] / 1e6
  }'
