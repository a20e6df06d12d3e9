#!/usr/bin/env bash
# The real program while its target is swapped, by an atomic exchange of names over and over, with
# a FIFO nobody reads, a link to another file, a directory and a dangling link: every output
# (report, --screenshot, shot:, --sound-log) ends at once (never waits on the FIFO), fails only
# with the message of what it met, never replaces the swapped-in thing by a file, never tears a
# file and leaves nothing of its own. The same for the two files the program reads: readme.txt
# under F1 and vgarus.fnt at the start, each swapped with a FIFO.
set -euo pipefail
binary=${VELLUMAR_BINARY:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
python3 - "$binary" "$source_dir" <<'PY'
import ctypes, multiprocessing, os, shutil, stat, subprocess, sys, tempfile

binary, source_dir = sys.argv[1:3]
SESSIONS = 15  # per output and kind of swap
TIMEOUT = 10   # seconds: a session that waits on a FIFO stops here
AT_FDCWD, RENAME_EXCHANGE = -100, 2
libc = ctypes.CDLL(None, use_errno=True)

def exchange(a, b):
    return libc.renameat2(AT_FDCWD, a.encode(), AT_FDCWD, b.encode(), RENAME_EXCHANGE) == 0

def swap_forever(a, b):
    while True:
        exchange(a, b)

FUNCTION = "2sin(3x+1)"
OUTPUTS = {
    "report": lambda t: ["--keys", f'Enter F2 "{FUNCTION}" Enter F4 F2 "{t}" Enter'],
    "screenshot": lambda t: ["--keys", f'Enter F2 "{FUNCTION}" Enter', "--screenshot", t],
    "shot": lambda t: ["--keys", f'Enter F2 "{FUNCTION}" Enter shot:{t}'],
    "soundlog": lambda t: ["--sound-log", t, "--keys",
                           'Enter F2 "1000000000000000000000000000000000000000sin(x)" Enter'],
}
# What a failed output may say: what it met under the name at that moment.
REASONS = {"No such device or address", "Is a directory", "Resource temporarily unavailable"}

def make_fifo(p): os.mkfifo(p)
def make_link(p):
    with open(os.path.join(os.path.dirname(p), "victim"), "wb") as f:
        f.write(b"the victim's own\n")
    os.symlink("victim", p)
def make_directory(p): os.mkdir(p)
def make_dangling(p): os.symlink("made", p)
KINDS = {"a FIFO nobody reads": ("fifo", make_fifo), "a link": ("link", make_link),
         "a directory": ("directory", make_directory), "a dangling link": ("link", make_dangling)}

def kind_of(p):
    try:
        m = os.lstat(p).st_mode
    except FileNotFoundError:
        return "nothing"
    return ("link" if stat.S_ISLNK(m) else "fifo" if stat.S_ISFIFO(m) else
            "directory" if stat.S_ISDIR(m) else "file" if stat.S_ISREG(m) else "other")

def read(p):
    with open(p, "rb") as f:
        return f.read()

def run(args, cwd):
    try:
        return subprocess.run([binary, "--headless", "--seed", "1"] + args, cwd=cwd,
                              capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None

failures = []
work = tempfile.mkdtemp()
try:
    probes = [os.path.join(work, "probe-a"), os.path.join(work, "probe-b")]
    for p in probes:
        os.mkdir(p)
    if not exchange(*probes):
        print("skipped: no exchange of names here")
        sys.exit(77)
    for p in probes:
        os.rmdir(p)
    assets = [os.path.join(source_dir, "assets", f) for f in ("vgarus.fnt", "readme.txt")]
    ref = os.path.join(work, "ref")
    os.mkdir(ref)
    for a in assets:
        shutil.copy(a, ref)
    refs = {}
    for output, args in OUTPUTS.items():
        name = f"{output}.ref"
        r = run(args(name), ref)
        assert r is not None and os.path.getsize(os.path.join(ref, name)) > 0, output
        refs[output] = read(os.path.join(ref, name))

    for output, args in OUTPUTS.items():
        target = "T.png" if output in ("screenshot", "shot") else "T"
        for kind_name, (kind, make) in KINDS.items():
            label = f"{output} / {kind_name}"
            case = os.path.join(work, "case")
            shutil.rmtree(case, ignore_errors=True)
            os.mkdir(case)
            for a in assets:
                shutil.copy(a, case)
            t, other = os.path.join(case, target), os.path.join(case, "other")
            with open(t, "wb") as f:
                f.write(b"old\n")
            make(other)
            valid = {b"old\n", b"the victim's own\n", refs[output]}
            swapper = multiprocessing.get_context("fork").Process(target=swap_forever,
                                                                  args=(t, other), daemon=True)
            swapper.start()
            outcomes = {}
            for i in range(SESSIONS):
                r = run(args(target), case)
                if r is None:
                    failures.append(f"{label}: session {i} hung")
                    continue
                err = r.stderr.decode(errors="replace").strip()
                outcomes[r.returncode] = outcomes.get(r.returncode, 0) + 1
                if r.returncode not in (0, 1):
                    failures.append(f"{label}: status {r.returncode}: {err}")
                if r.returncode == 1 and not any(err.endswith(": " + why) for why in REASONS):
                    failures.append(f"{label}: {err}")
            swapper.terminate()
            swapper.join()
            kinds = sorted([kind_of(t), kind_of(other)])
            if kinds != sorted(["file", kind]):
                failures.append(f"{label}: the names now hold {kinds}")
            for n in os.listdir(case):
                p = os.path.join(case, n)
                if n.startswith(".vellumar-"):
                    failures.append(f"{label}: left {n}")
                elif n in ("T", "T.png", "other", "victim", "made") and kind_of(p) == "file":
                    if read(p) not in valid:
                        failures.append(f"{label}: {n} is torn ({len(read(p))} bytes)")
            print(f"{label}: statuses {outcomes}")

    # The readers: the text under F1 and the font at the start, swapped with a FIFO.
    for what, name, keys in (("readme.txt under F1", "readme.txt", "Enter F1 shot:help.png"),
                             ("vgarus.fnt at the start", "vgarus.fnt", "Enter shot:help.png")):
        case = os.path.join(work, "reader")
        shutil.rmtree(case, ignore_errors=True)
        os.mkdir(case)
        for a in assets:
            shutil.copy(a, case)
        os.mkfifo(os.path.join(case, "pipe"))
        swapper = multiprocessing.get_context("fork").Process(
            target=swap_forever, args=(os.path.join(case, name), os.path.join(case, "pipe")),
            daemon=True)
        swapper.start()
        statuses = {}
        for i in range(2 * SESSIONS):
            r = run(["--keys", keys], case)
            if r is None:
                failures.append(f"{what}: session {i} hung")
                continue
            statuses[r.returncode] = statuses.get(r.returncode, 0) + 1
            if r.returncode != 0:
                failures.append(f"{what}: status {r.returncode}")
        swapper.terminate()
        swapper.join()
        print(f"{what}: statuses {statuses}")
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("FAIL:\n  " + "\n  ".join(failures[:20]))
    sys.exit(1)
print("ok")
PY
