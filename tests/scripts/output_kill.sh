#!/usr/bin/env bash
# SIGKILL at random moments of a session that saves its report over an older one: the report is
# always one whole old or new report, and no file of ours is left but for the one case the system
# leaves open: a kill inside the rename of the finished file (a few hundred microseconds on ext4)
# leaves it under its temporary name, complete. Such leftovers are counted, and allowed only
# rarely (5% of the kills); an empty or partial one is a failure. Bounded in runs and seconds.
set -euo pipefail
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/assets/vgarus.fnt" "$work/"
cd "$work"
python3 - "$binary" <<'PY'
import os, random, signal, subprocess, sys, time

binary = sys.argv[1]
MAX_RUNS, MAX_SECONDS = 200, 4.0
functions = ["2sin(3x+1)", "ctg(2x-1)"]

def command(function):
    return [binary, "--headless", "--seed", "1", "--keys",
            f'Enter F2 "{function}" Enter F4 F2 "report.txt" Enter F10']

def run(function, name):
    subprocess.run(command(function)[:-1] + [command(function)[-1].replace("report.txt", name)],
                   stdout=subprocess.DEVNULL, check=True)
    with open(name, "rb") as f:
        return f.read()

reports = [run(f, f"ref{i}.txt") for i, f in enumerate(functions)]
assert reports[0] != reports[1] and all(reports), "the two reference reports"
start = time.monotonic()
run(functions[0], "report.txt")
life = time.monotonic() - start  # one whole run, the save near its end

failures, kills, completed, whole_leftovers = [], 0, 0, 0
# A temporary name held during the whole write left one in six kills; the rename's moment leaves
# about one in a hundred on a loaded machine.
MAX_WHOLE_LEFTOVERS_SHARE = 0.05
began = time.monotonic()
for i in range(MAX_RUNS):
    if time.monotonic() - began > MAX_SECONDS:
        break
    proc = subprocess.Popen(command(functions[i % 2]), stdout=subprocess.DEVNULL)
    time.sleep(random.uniform(0, life * 1.2))
    try:
        proc.send_signal(signal.SIGKILL)
        kills += 1
    except ProcessLookupError:
        pass
    if proc.wait() == 0:
        completed += 1
    with open("report.txt", "rb") as f:
        content = f.read()
    if content not in reports:
        failures.append(f"run {i}: report.txt is torn ({len(content)} bytes)")
    for name in [n for n in os.listdir(".") if n.startswith(".vellumar-")]:
        with open(name, "rb") as f:
            if f.read() in reports:
                whole_leftovers += 1
            else:
                failures.append(f"run {i}: left a torn {name}")
        os.unlink(name)
if whole_leftovers > MAX_WHOLE_LEFTOVERS_SHARE * max(kills, 1):
    failures.append(f"{whole_leftovers} whole temporary files left, more than a rename's moment")
print(f"{i + 1} runs, {kills} kills, {completed} completed, {whole_leftovers} whole temporary "
      f"files left by a kill inside the rename, one run {life * 1000:.1f} ms")
if failures:
    print("FAIL:\n  " + "\n  ".join(failures[:10]))
    sys.exit(1)
print("ok")
PY
