#!/usr/bin/env bash
# Length of the error tune as the desktop window's speaker plays it, recorded through SDL's disk
# audio driver (the tune is 3.9 s of notes and 50 ms of pauses: 3.95 s, target within 2%).
# Prints the median of three runs.
#   bench/sdl_error_tune.sh [path/to/vellumar]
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

function_text='1000000000000000000000000000000000000000sin(x)'
# The message box that follows the tune, as the headless run shows it.
"$VELLUMAR_BINARY" --headless --seed 1 --keys "Enter F2 \"$function_text\" Enter shot:box.png" \
  >/dev/null

# One run: the time from the tune's first sample to its last, in seconds.
tune_seconds() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/tune-$1.raw" start_vellumar "tune-$1" --seed 1
  keys Return F2
  type_text "$function_text"
  keys Return
  wait_shows "$work/box.png"
  keys F10
  wait_exit
  python3 "$VELLUMAR_SOURCE_DIR/tests/sdl/tones.py" measure "$work/tune-$1.raw" 48000 |
    awk 'NR == 1 {first = $1} {last = $1 + $3} END {printf "%.4f", (last - first) / 1000}'
}

lengths=()
for run in 1 2 3; do lengths+=("$(tune_seconds "$run")"); done
m=$(printf '%s\n' "${lengths[@]}" | sort -g | sed -n 2p)
echo "error tune: median $m s (runs: ${lengths[*]}; target 3.95 s within 2%)"
awk -v m="$m" 'BEGIN {exit !(m >= 3.95 * 0.98 && m <= 3.95 * 1.02)}'
