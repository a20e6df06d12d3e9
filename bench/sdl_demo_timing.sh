#!/usr/bin/env bash
# Wall time of the demo's animated SIN and COS graphs in the desktop window, under a virtual X
# server: each graph waits 2 ms after each of its 630 points, so it should take about 630 x 2 ms
# plus the drawing and the frames shown meanwhile. The program runs the demo in the benchmark
# executable, through the window host and a user of the benchmark's own that types the keys and
# times the program's pauses (bench/window_bench.cpp, BM_DemoInWindow). Prints the median over
# the graphs of RUNS demo sessions (5 graphs each) and the frames shown per graph.
#   bench/sdl_demo_timing.sh [path/to/vellumar_bench]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export VELLUMAR_SOURCE_DIR=${VELLUMAR_SOURCE_DIR:-$here}
bench=$(realpath "${1:-$here/build/vellumar_bench}")
# The desktop helpers want the program; they only start the virtual display here.
export VELLUMAR_BINARY=${VELLUMAR_BINARY:-$(dirname "$bench")/vellumar}
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools

work=$(mktemp -d)
trap 'stop_desktop; [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT
cd "$work"
start_xvfb
"$bench" --benchmark_filter='^BM_DemoInWindow' --benchmark_repetitions="${RUNS:-3}" \
  --benchmark_report_aggregates_only=false --benchmark_format=json >demo.json 2>bench.err ||
  { cat bench.err >&2; exit 1; }
python3 - demo.json <<'PY'
import json
import statistics
import sys

runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
if not runs or any(b.get("error_occurred") for b in runs):
    sys.exit("the demo sessions did not run: " +
             "; ".join(b.get("error_message", "") for b in runs))
graphs = [b["graph_ms"] for b in runs]
frames = [b["frames_per_graph"] for b in runs]
print(f"animated demo graph: median {statistics.median(graphs):.0f} ms over {len(runs)} sessions "
      f"of 5 graphs (each 630 waits of 2 ms = 1260 ms); sessions: "
      f"{' '.join(f'{g:.0f}' for g in graphs)}")
print(f"frames shown per graph: median {statistics.median(frames):.0f}")
PY
