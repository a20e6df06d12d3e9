#!/usr/bin/env bash
# CPU time the desktop window uses while it waits for a key in the main menu, over 10 s under a
# virtual X server of 1366x768; the target is under 1% of one core. Prints the median of three
# runs in every scale mode (the default, integer, fit, 2, and fit in full screen) without an audio
# device, and in the default mode with one (SDL's dummy driver, which asks for samples as a sound
# card does).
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
start_xvfb 1366x768

seconds=10
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# idle_share [F11] [ARGS...]: the share of one core, in percent, while the program sits in the
# main menu (in full screen after F11).
idle_share() {
  local fullscreen=
  if [[ "${1:-}" == F11 ]]; then
    fullscreen=1
    shift
  fi
  start_vellumar idle --seed 1 "$@"
  [[ -z $fullscreen ]] || keys F11
  keys Return
  wait_settled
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
measure() {
  local label=$1 audio=$2
  shift 2
  local shares=() run
  for run in 1 2 3; do
    shares+=("$(SDL_AUDIODRIVER=$audio idle_share "$@")")
  done
  local m
  m=$(median "${shares[@]}")
  echo "idle CPU, $label: median $m% of one core (runs: ${shares[*]}; target < 1%)"
  awk -v m="$m" 'BEGIN {exit !(m < 1.0)}' || status=1
}
measure "default scale, no audio device" no-audio-device
measure "--scale integer, no audio device" no-audio-device --scale integer
measure "--scale fit, no audio device" no-audio-device --scale fit
measure "--scale 2, no audio device" no-audio-device --scale 2
measure "fit in full screen, no audio device" no-audio-device F11 --scale fit
measure "default scale, audio device: dummy" dummy
exit $status
