#!/usr/bin/env bash
# Wall time of the demo's animated SIN and COS graphs in the desktop window, from its timing
# log: each graph waits 2 ms after each of its 630 points, so it should take about 630 x 2 ms
# plus the drawing and the frames shown meanwhile. Prints the median over the graphs of one
# demo run, with the frames shown per graph and what showing one costs.
#   bench/sdl_demo_timing.sh [path/to/vellumar]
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

wanted_graphs=5
start_vellumar demo --seed 11
keys Return
wait_idle 1
keys F5

# An animated graph shows in the log as a run of 630 sleeps of 2 ms.
count_graphs() {
  awk '$1 == "sleep" { if ($4 >= 1000 && $4 <= 2000) run++; else { if (run >= 600) n++; run = 0 } }
       END { print n + 0 }' "$vellumar_log"
}
for ((i = 0; i < 600; ++i)); do
  [[ $(count_graphs) -ge $wanted_graphs ]] && break
  sleep 0.1
done
keys space
wait_idle 3
keys F10
wait_exit

python3 - "$vellumar_log" <<'PY'
import statistics
import sys

graphs, run, presents = [], [], []
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == "present":
        presents.append((int(f[1]), int(f[2])))
    if f[0] != "sleep":
        continue
    entry, leave, asked = int(f[1]), int(f[2]), int(f[3])
    if 1000 <= asked <= 2000:
        run.append((entry, leave))
        continue
    if len(run) >= 600:
        graphs.append((run[0][0], run[-1][1], len(run)))
    run = []
if not graphs:
    sys.exit("no animated graph in the log")
times = [(end - start) / 1000 for start, end, _ in graphs]
shown = [sum(1 for t, _ in presents if start <= t <= end) for start, end, _ in graphs]
costs = [c / 1000 for t, c in presents if any(s <= t <= e for s, e, _ in graphs)]
print(f"animated demo graph: median {statistics.median(times):.0f} ms over {len(times)} graphs "
      f"(each {graphs[0][2]} waits of 2 ms = {graphs[0][2] * 2} ms); "
      f"runs: {' '.join(f'{t:.0f}' for t in times)}")
print(f"frames shown per graph: median {statistics.median(shown):.0f}; "
      f"showing one costs median {statistics.median(costs):.2f} ms")
PY
