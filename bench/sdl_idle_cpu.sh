#!/usr/bin/env bash
# CPU time the desktop window uses while it waits for a key in the main menu, over 10 s under a
# virtual X server; the target is under 1% of one core. Prints the median of three runs, without
# an audio device and with one (SDL's dummy driver, which asks for samples as a sound card does).
#   bench/sdl_idle_cpu.sh [path/to/vellumar]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export VELLUMAR_SOURCE_DIR=${VELLUMAR_SOURCE_DIR:-$here}
export VELLUMAR_BINARY=${1:-${VELLUMAR_BINARY:-$here/build/vellumar}}
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
cd "$work"
start_xvfb

seconds=10
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One run: the share of one core, in percent, while the program sits in the main menu.
idle_share() {
  start_vellumar idle --seed 1
  keys Return
  wait_idle 1
  sleep 1
  local before after
  before=$(cpu_ticks "$vellumar_pid")
  sleep "$seconds"
  after=$(cpu_ticks "$vellumar_pid")
  keys F10
  wait_exit
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "%.2f", 100 * t / hz / s}'
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

status=0
for audio in none dummy; do
  shares=()
  for run in 1 2 3; do
    if [[ $audio == none ]]; then
      shares+=("$(SDL_AUDIODRIVER=no-audio-device idle_share)")
    else
      shares+=("$(SDL_AUDIODRIVER=dummy idle_share)")
    fi
  done
  m=$(median "${shares[@]}")
  echo "idle CPU, audio device: $audio: median $m% of one core (runs: ${shares[*]}; target < 1%)"
  awk -v m="$m" 'BEGIN {exit !(m < 1.0)}' || status=1
done
exit $status
