#!/usr/bin/env bash
# CPU time per presented frame while the desktop window runs the demo (the demo's drawing and
# the showing of its frames together), under a virtual X server without a window manager, of
# 1920x1080 by default (the window opens at twice the screen's size). Several programs can be
# given: they run interleaved, run after run, so that they share the machine's load alike; each
# gets the median of its runs.
#   bench/sdl_frame_cpu.sh [path/to/vellumar ...]
# RUNS=5 and SECONDS_PER_RUN=6 by default; SCREEN=WxH another screen, SCALE=MODE passes
# --scale MODE, FULLSCREEN=1 presses F11 first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export VELLUMAR_SOURCE_DIR=${VELLUMAR_SOURCE_DIR:-$here}
binaries=()
for b in "$@"; do binaries+=("$(realpath "$b")"); done
((${#binaries[@]} > 0)) || binaries=("${VELLUMAR_BINARY:-$here/build/vellumar}")
export VELLUMAR_BINARY=${binaries[0]}
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
cd "$work"
start_xvfb "${SCREEN:-1920x1080}"
scale_args=()
[[ -z "${SCALE:-}" ]] || scale_args=(--scale "$SCALE")

runs=${RUNS:-5}
seconds=${SECONDS_PER_RUN:-6}
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now_us() { awk '{printf "%d", $1 * 1000000}' /proc/uptime; }

# One run: "CPU_MS_PER_FRAME FRAMES_PER_SECOND MEDIAN_PRESENT_COST_MS" over `seconds` of the demo.
frame_cpu() {
  SDL_AUDIODRIVER=dummy start_vellumar demo --seed 11 "${scale_args[@]}"
  if [[ -n "${FULLSCREEN:-}" ]]; then
    keys F11
    sleep 1
  fi
  keys Return
  wait_idle 1
  keys F5
  sleep 1
  local before after from to
  from=$(grep -c '^present ' "$vellumar_log" || true)
  before=$(cpu_ticks "$vellumar_pid")
  sleep "$seconds"
  after=$(cpu_ticks "$vellumar_pid")
  to=$(grep -c '^present ' "$vellumar_log" || true)
  keys space
  sleep 0.5
  keys F10
  wait_exit
  local cost
  cost=$(awk '$1 == "present" {print $3}' "$vellumar_log" | sort -n |
    awk '{v[NR] = $1} END {printf "%.2f", v[int((NR + 1) / 2)] / 1000}')
  awk -v t=$((after - before)) -v hz="$ticks" -v f=$((to - from)) -v s="$seconds" -v c="$cost" \
    'BEGIN {printf "%.3f %.1f %s", 1000 * t / hz / (f > 0 ? f : 1), f / s, c}'
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A per_frame fps cost
for ((run = 1; run <= runs; ++run)); do
  for i in "${!binaries[@]}"; do
    export VELLUMAR_BINARY=${binaries[$i]}
    read -r p f c <<<"$(frame_cpu)"
    per_frame[$i]+="$p "
    fps[$i]+="$f "
    cost[$i]+="$c "
  done
done
for i in "${!binaries[@]}"; do
  # shellcheck disable=SC2086
  echo "${binaries[$i]}: CPU per presented frame median $(median ${per_frame[$i]}) ms" \
    "(runs: ${per_frame[$i]% }); frames per second $(median ${fps[$i]});" \
    "present cost median $(median ${cost[$i]}) ms"
done
