#!/usr/bin/env bash
# Kills at random moments of sessions that write their outputs over older ones, 1,000 on tmpfs and
# 1,000 on ext4: a third a SIGKILL of the program, a third one of its whole process group and
# a third a TERM of the program (which must leave no temporary name at all):
# screens replaced and written in place (over a hard-linked file) in bursts, reports saved over a
# plain and a hard-linked report. After every kill (and once the writer's in-place helper, which
# neither kill stops, has finished) each target holds one whole old or new content and its hard
# links are still one file. A kill in the last steps of a replace may leave a whole file under a
# temporary name; the next run that writes into the folder must remove it, so after that run no
# temporary file is left at all.
# Counted: the kills that left a temporary name and the kills that met an in-place helper still at
# work (together, the kills inside a change), and what was left after the next run.
# A file system that is not found here is skipped; with neither, the test is skipped.
set -euo pipefail
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
build_dir=${VELLUMAR_BUILD_DIR:-$PWD}
python3 - "$binary" "$source_dir" "$build_dir" <<'PY'
import ctypes, multiprocessing, os, random, shutil, signal, subprocess, sys, tempfile, time

binary, source_dir, build_dir = sys.argv[1:4]
KILLS_PER_FILE_SYSTEM = 1000
WORKERS = 6
PR_SET_CHILD_SUBREAPER = 36
SHOTS = ("Enter shot:S.png F1 shot:S.png Esc shot:S.png F1 shot:S.png Esc shot:S.png F1 "
         "shot:S.png")
FUNCTIONS = ["2sin(3x+1)", "ctg(2x-1)"]

def report_keys(function, name):
    return f'Enter F2 "{function}" Enter F4 F2 "{name}" Enter F10'

def file_system(path):
    try:
        return subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path], capture_output=True,
                              text=True, check=True).stdout.split("\n")[0].strip()
    except (OSError, subprocess.CalledProcessError):
        return ""

def find_dir(kind, candidates):
    for c in candidates:
        if c and os.path.isdir(c) and os.access(c, os.W_OK) and file_system(c) == kind:
            return c
    return None

def run(keys, cwd):
    subprocess.run([binary, "--headless", "--seed", "1", "--keys", keys], cwd=cwd,
                   stdout=subprocess.DEVNULL, check=True)

def read(path):
    with open(path, "rb") as f:
        return f.read()

def references(work):
    """The bytes every output may hold: the two screens of a burst and the two reports."""
    ref = os.path.join(work, "ref")
    os.mkdir(ref)
    shutil.copy(os.path.join(source_dir, "assets", "vgarus.fnt"), ref)
    shutil.copy(os.path.join(source_dir, "assets", "readme.txt"), ref)
    run("Enter shot:main.png F1 shot:help.png", ref)
    screens = {read(os.path.join(ref, "main.png")), read(os.path.join(ref, "help.png"))}
    reports = set()
    for i, f in enumerate(FUNCTIONS):
        run(report_keys(f, f"r{i}.txt"), ref)
        reports.add(read(os.path.join(ref, f"r{i}.txt")))
    assert len(screens) == 2 and len(reports) == 2, "the reference outputs"
    return screens, reports

# The targets of one worker: (name, its other hard link or None, the keys of a session).
TARGETS = [
    ("S.png", None, lambda i: SHOTS),
    ("H.png", "H-link.png", lambda i: SHOTS.replace("S.png", "H.png")),
    ("report.txt", None, lambda i: report_keys(FUNCTIONS[i % 2], "report.txt")),
    ("hreport.txt", "hreport-link.txt", lambda i: report_keys(FUNCTIONS[i % 2], "hreport.txt")),
]

def worker(args):
    where, seed, kills, life, screens, reports = args
    random.seed(seed)
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    old = b"the old content\n"
    valid = {name: {old} | (screens if name.endswith(".png") else reports)
             for name, _, _ in TARGETS}
    for f in ("vgarus.fnt", "readme.txt"):
        shutil.copy(os.path.join(source_dir, "assets", f), where)
    for name, link, _ in TARGETS:
        with open(os.path.join(where, name), "wb") as f:
            f.write(old)
        if link:
            os.link(os.path.join(where, name), os.path.join(where, link))
    failures, helpers_met, completed, window_kills, left_after_next = [], 0, 0, 0, 0
    any_whole = set().union(*valid.values())
    for i in range(kills):
        name, link, keys = TARGETS[i % len(TARGETS)]
        # Each session leads a process group of its own, so that every other kill can take the
        # whole group, as a terminal's Ctrl-C or `timeout` does.
        proc = subprocess.Popen([binary, "--headless", "--seed", "1", "--keys", keys(i)],
                                cwd=where, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        time.sleep(random.uniform(0, life[i % len(TARGETS)] * 1.1))
        # Of every three rounds of the targets: a SIGKILL of the program, one of its whole group,
        # and a TERM, which the writer holds back in its last steps.
        mode = (i // len(TARGETS)) % 3
        try:
            if mode == 1:
                os.killpg(proc.pid, signal.SIGKILL)
            else:
                proc.send_signal(signal.SIGTERM if mode == 2 else signal.SIGKILL)
        except ProcessLookupError:
            pass
        if proc.wait() == 0:
            completed += 1
        # The writer's helper outlives the program; as the subreaper we wait for it too.
        while True:
            try:
                os.waitpid(-1, 0)
                helpers_met += 1
            except ChildProcessError:
                break
        content = read(os.path.join(where, name))
        if content not in valid[name]:
            failures.append(f"kill {i}: {name} is torn ({len(content)} bytes)")
        if link:
            a, b = os.stat(os.path.join(where, name)), os.stat(os.path.join(where, link))
            if (a.st_ino, a.st_nlink) != (b.st_ino, 2):
                failures.append(f"kill {i}: {name} and {link} are no longer one file")
        left = [n for n in os.listdir(where) if n.startswith(".vellumar-")]
        if not left:
            continue
        window_kills += 1
        if mode == 2:
            failures.append(f"kill {i}: a TERM left {left[0]}: it was not held back")
        for n in left:
            if read(os.path.join(where, n)) not in any_whole:
                failures.append(f"kill {i}: the file left as {n} is torn")
        # The next run: a whole session that writes into the same folder.
        run("Enter shot:next.png", where)
        for n in [n for n in os.listdir(where) if n.startswith(".vellumar-")]:
            left_after_next += 1
            failures.append(f"kill {i}: {n} still there after the next run")
            os.unlink(os.path.join(where, n))
    return failures, helpers_met, completed, window_kills, left_after_next

def life_of_sessions(where):
    """One whole session of each target, the last write near its end."""
    probe = os.path.join(where, "probe")
    os.mkdir(probe)
    for f in ("vgarus.fnt", "readme.txt"):
        shutil.copy(os.path.join(source_dir, "assets", f), probe)
    lives = []
    for i, (name, link, keys) in enumerate(TARGETS):
        with open(os.path.join(probe, name), "wb") as f:
            f.write(b"old")
        if link:
            os.link(os.path.join(probe, name), os.path.join(probe, link))
        start = time.monotonic()
        run(keys(i), probe)
        lives.append(time.monotonic() - start)
    shutil.rmtree(probe)
    return lives

systems = {
    "tmpfs": find_dir("tmpfs", ["/dev/shm", "/tmp", f"/run/user/{os.getuid()}"]),
    "ext4": find_dir("ext4", [build_dir, "/tmp", "/var/tmp", os.path.expanduser("~")]),
}
if not any(systems.values()):
    print("skipped: neither tmpfs nor ext4 found here")
    sys.exit(77)

all_failures = []
with tempfile.TemporaryDirectory() as work:
    screens, reports = references(work)
    for kind, base in systems.items():
        if base is None:
            print(f"skipped: no writable {kind} found")
            continue
        root = tempfile.mkdtemp(prefix="vellumar-kill-", dir=base)
        try:
            lives = life_of_sessions(root)
            per_worker = [KILLS_PER_FILE_SYSTEM // WORKERS + (1 if w < KILLS_PER_FILE_SYSTEM % WORKERS
                                                             else 0) for w in range(WORKERS)]
            jobs = []
            for w in range(WORKERS):
                where = os.path.join(root, f"w{w}")
                os.mkdir(where)
                jobs.append((where, w, per_worker[w], lives, screens, reports))
            began = time.monotonic()
            with multiprocessing.get_context("fork").Pool(WORKERS) as pool:
                results = pool.map(worker, jobs)
            failures = [f for r in results for f in r[0]]
            helpers = sum(r[1] for r in results)
            completed = sum(r[2] for r in results)
            window = sum(r[3] for r in results)
            left = sum(r[4] for r in results)
            print(f"{kind} ({base}): {KILLS_PER_FILE_SYSTEM} kills, {completed} sessions ended "
                  f"first, {helpers} kills met an in-place helper finishing a change, {window} "
                  f"left a temporary name, {left} temporary names left after the next run; "
                  "sessions of " + ", ".join(f"{l * 1000:.1f}" for l in lives) + f" ms; "
                  f"{time.monotonic() - began:.1f} s")
            if helpers + window == 0:
                failures.append(f"{kind}: no kill came inside a change: the test proves nothing")
            all_failures += [f"{kind}: {f}" for f in failures]
        finally:
            shutil.rmtree(root, ignore_errors=True)
if all_failures:
    print("FAIL:\n  " + "\n  ".join(all_failures[:20]))
    sys.exit(1)
print("ok")
PY
