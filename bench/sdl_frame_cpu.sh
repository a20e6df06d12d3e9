#!/usr/bin/env bash
# Processor time per presented frame while the desktop window runs the demo (the demo's drawing
# and the showing of its frames together, the audio thread too), under a virtual X server without
# a window manager, of 1920x1080 by default (the window opens at twice the screen's size). The
# program runs the demo in the benchmark executable through the window host (bench/
# window_bench.cpp, BM_DemoInWindow), which counts the frames the window showed. Several
# benchmark executables can be given: they run interleaved, run after run, so that they share the
# machine's load alike; each gets the median of its runs.
#   bench/sdl_frame_cpu.sh [path/to/vellumar_bench ...]
# RUNS=5 by default; SCREEN=WxH another screen, SCALE=MODE the window's --scale MODE,
# FULLSCREEN=1 full screen first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export VELLUMAR_SOURCE_DIR=${VELLUMAR_SOURCE_DIR:-$here}
benches=()
for b in "$@"; do benches+=("$(realpath "$b")"); done
((${#benches[@]} > 0)) || benches=("$here/build/vellumar_bench")
export VELLUMAR_BINARY=${VELLUMAR_BINARY:-$(dirname "${benches[0]}")/vellumar}
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
cd "$work"
start_xvfb "${SCREEN:-1920x1080}"
export VELLUMAR_BENCH_SCALE=${SCALE:-}
[[ -n $VELLUMAR_BENCH_SCALE ]] || unset VELLUMAR_BENCH_SCALE
export VELLUMAR_BENCH_FULLSCREEN=${FULLSCREEN:-}

runs=${RUNS:-5}
for ((run = 1; run <= runs; ++run)); do
  for i in "${!benches[@]}"; do
    "${benches[$i]}" --benchmark_filter='^BM_DemoInWindow' --benchmark_format=json \
      >"run$i.$run.json" 2>"run$i.$run.err" || { cat "run$i.$run.err" >&2; exit 1; }
  done
done
python3 - "$runs" "${benches[@]}" <<'PY'
import json
import statistics
import sys

runs, benches = int(sys.argv[1]), sys.argv[2:]
for i, bench in enumerate(benches):
    results = []
    for run in range(1, runs + 1):
        b = json.load(open(f"run{i}.{run}.json"))["benchmarks"][0]
        if b.get("error_occurred"):
            sys.exit(f"{bench}: {b.get('error_message')}")
        results.append(b)
    per_frame = [b["cpu_ms_per_frame"] for b in results]
    fps = [b["frames_per_s"] for b in results]
    print(f"{bench}: CPU per presented frame median {statistics.median(per_frame):.3f} ms "
          f"(runs: {' '.join(f'{p:.3f}' for p in per_frame)}); "
          f"frames per second {statistics.median(fps):.1f}")
PY
