#!/usr/bin/env bash
# Whole headless sessions as processes, side by side with `vellumar --version` (process start and
# loading, no work: the floor) and with gnuplot drawing the same function into a 640x480 PNG.
# The commands take turns in every round, so a change in the machine's load falls on all of
# them alike; each round is one hyperfine run of every command. Prints the median wall time of
# each, the ratios (also per round, then their median) and the peak memory from /usr/bin/time.
#   bench/session_vs_gnuplot.sh [path/to/vellumar] [ROUNDS] [RUNS_PER_ROUND]
# The sessions run in a scratch directory on /dev/shm when there is one: the report is saved
# with an fsync, and a disk's fsync (0.3 to 10 ms here) is not work of the program.
# VELLUMAR_BENCH_DIR=DIR runs them in DIR instead (for example on a disk, to see that cost).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-${VELLUMAR_BINARY:-$here/build/vellumar}}")
rounds=${2:-15}
runs=${3:-5}

need() {  # command, Debian package
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "installing $2 for $1" >&2
  local sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$2"
}
need gnuplot gnuplot-nox
need hyperfine hyperfine
[[ -x /usr/bin/time ]] || need /usr/bin/time time

if [[ -n ${VELLUMAR_BENCH_DIR:-} ]]; then
  work=$(mktemp -d "$VELLUMAR_BENCH_DIR/vellumar-bench.XXXXXX")
elif [[ -d /dev/shm && -w /dev/shm ]]; then
  work=$(mktemp -d /dev/shm/vellumar-bench.XXXXXX)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
cd "$work"
# The font and the help text come from beside the binary, as in the build tree.

session_keys='Enter F2 "2sin(3x+1)" Enter F4 F2 "r.txt" Enter F10'
names=(
  "--version (the floor)"
  "F10 in the about box"
  "Enter F10 (main screen)"
  "+ plot, analysis window"
  "+ save the report"
  "+ --screenshot: the whole session"
  "gnuplot, the same PNG"
)
commands=(
  "$binary --version"
  "$binary --headless --seed 1 --keys F10"
  "$binary --headless --seed 1 --keys 'Enter F10'"
  "$binary --headless --seed 1 --keys 'Enter F2 \"2sin(3x+1)\" Enter F4 Esc F10'"
  "$binary --headless --seed 1 --keys '$session_keys'"
  "$binary --headless --seed 1 --keys '$session_keys' --screenshot session.png"
  "gnuplot -e \"set terminal png size 640,480; set output 'gnuplot.png'; plot 2*sin(3*x+1)\""
)
floor=0 session=5 gnuplot=6

echo "scratch directory $work ($(df -PT "$work" | awk 'NR == 2 { print $2 }')), $rounds rounds of $runs runs"
for ((r = 0; r < rounds; ++r)); do
  hyperfine -N --warmup 2 --runs "$runs" --export-json "round$r.json" "${commands[@]}" &>>hyperfine.log
done

# Peak memory, read by GNU time around the program itself (never a fork of a large process).
for ((r = 0; r < 5; ++r)); do
  for i in "${!commands[@]}"; do
    eval "/usr/bin/time -f %M -o rss$i.$r ${commands[$i]}" >/dev/null 2>&1
  done
done

python3 - "$rounds" "$floor" "$session" "$gnuplot" "${names[@]}" <<'EOF'
import json, statistics, sys
rounds, floor, session, gnuplot = (int(a) for a in sys.argv[1:5])
names = sys.argv[5:]
times = [[] for _ in names]
per_round = []
for r in range(rounds):
    results = json.load(open(f"round{r}.json"))["results"]
    medians = []
    for i, result in enumerate(results):
        times[i] += result["times"]
        medians.append(statistics.median(result["times"]))
    per_round.append(medians)
rss = [statistics.median(int(open(f"rss{i}.{r}").read().split()[-1]) for r in range(5))
       for i in range(len(names))]
median = [statistics.median(t) * 1000 for t in times]
print(f"{'':36} {'median':>9} {'x floor':>8} {'peak RSS':>9}")
for i, name in enumerate(names):
    print(f"{name:36} {median[i]:7.2f} ms {median[i] / median[floor]:7.2f}x {rss[i] / 1024:6.1f} MB")
session_floor = statistics.median(m[session] / m[floor] for m in per_round)
gnuplot_session = statistics.median(m[gnuplot] / m[session] for m in per_round)
print()
print(f"whole session / floor:   {session_floor:5.2f} (median of {rounds} rounds; target at most 2.5)")
print(f"gnuplot / whole session: {gnuplot_session:5.2f} (target at least 10)")
print(f"peak memory, session / gnuplot: {rss[session] / rss[gnuplot]:5.2f} (target at most 0.33)")
EOF
