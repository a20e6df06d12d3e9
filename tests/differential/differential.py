#!/usr/bin/env python3
"""Runs the differential corpus through one build of the headless program and through the
reference build (x86-64 Linux, the x87's own arithmetic), and compares what they leave: exit
status, standard output and error, report files, sound logs and the pixels of every screen.

    differential.py BUILD [--reference PATH] [--source DIR] [--work DIR] [--jobs N]

BUILD is one of the names in BUILDS below; its headless program is built first with its CMake
preset (only that program). Exit status 0 when everything is the same, 1 when anything differs,
77 when the build's tools are missing here.
"""

import argparse
import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import corpus  # noqa: E402

SKIP = 77

# How each build is made and run: its preset, the program it leaves (relative to its build
# folder), the command that runs it, and the tools it needs. A Windows build joins as one more
# entry (a mingw-w64 preset, vellumar.exe, run under wine) and one more ctest line.
BUILDS = {
    "x86-64": {
        "preset": "soft",
        "program": "vellumar",
        "runner": [],
        "tools": ["cmake", "c++"],
        "what": "x86-64 with the integer arithmetic in 64-bit words against the x87's",
    },
    "wasm": {
        "preset": "node",
        "program": "vellumar_node.js",
        "target": "vellumar_node",
        "runner": ["node"],
        "tools": ["cmake", "emcmake", "node"],
        "what": "WebAssembly under node",
    },
    "aarch64": {
        "preset": "aarch64",
        "program": "vellumar",
        "runner": ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"],
        "tools": ["cmake", "aarch64-linux-gnu-g++", "qemu-aarch64"],
        "what": "aarch64 Linux under qemu-aarch64",
    },
    "windows": {
        "preset": "windows-headless",
        "program": "vellumar.exe",
        "runner": ["wine"],
        "tools": ["cmake", "x86_64-w64-mingw32-g++-posix", "wine"],
        "what": "64-bit Windows (mingw-w64) under wine",
        "wine": True,
    },
}

# The analysis line the reproducer must show on every build: 1.000000000001 * 0.999999999999
# rounded in extended precision lies on a stored-real halfway point and is stored away from 1.
REPRODUCER_LINE = "Производная функции: ~1.0COS(1.0X)".encode("cp866")


def build(source, spec, jobs, root):
    # The preset's toolchain or compiler must exist before anything is configured.
    missing = [tool for tool in spec["tools"] if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not found (tools/setup-debian.sh installs them)")
        sys.exit(SKIP)
    # In the build tree the tests run from, never in the source tree.
    folder = root / f"differential-{spec['preset']}"
    # The program alone: node's is outside the tree's default targets.
    for command in (["cmake", "--preset", spec["preset"], "-B", str(folder)],
                    ["cmake", "--build", str(folder), "--target", spec.get("target", "vellumar"),
                     f"-j{jobs}"]):
        done = subprocess.run(command, cwd=source, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            print(done.stdout[-6000:])
            print(f"FAILED: {' '.join(command)}")
            sys.exit(1)
    program = folder / spec["program"]
    if not program.exists():
        print(f"FAILED: the build left no {program}")
        sys.exit(1)
    return program


def prepare_wine(program):
    """A private wine prefix in the build folder, made before the sessions run so that none of
    them sees wine's first-start messages on its standard error; one that no longer starts the
    program (made by another wine, say) is made anew."""
    prefix = program.parent / "wine-prefix"
    os.environ["WINEDEBUG"] = "-all"
    os.environ["WINEPREFIX"] = str(prefix)
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    for attempt in range(2):
        subprocess.run(["wineboot", "-i"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        if subprocess.run(["wine", str(program), "--version"], **quiet).returncode == 0:
            return
        subprocess.run(["wineserver", "-k"], **quiet)
        shutil.rmtree(prefix, ignore_errors=True)
    print(f"FAILED: wine does not start {program}")
    sys.exit(1)


def run_session(command, session, where, assets):
    name, options, keys = session
    folder = where / name
    folder.mkdir(parents=True)
    for asset in assets:
        shutil.copy(asset, folder / asset.name)
    (folder / "session.keys").write_text(keys, encoding="utf-8")
    done = subprocess.run(command + ["--headless", *options, "--keys-file", "session.keys"],
                          cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=1800)
    (folder / "exit.status").write_text(f"{done.returncode}\n")
    (folder / "stdout.txt").write_bytes(done.stdout)
    (folder / "stderr.txt").write_bytes(done.stderr)
    for asset in assets:
        (folder / asset.name).unlink()
    (folder / "session.keys").unlink()
    return name


def run_corpus(label, command, sessions, where, assets, jobs):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_session, command, s, where, assets) for s in sessions]
        for future in futures:
            future.result()
    print(f"{label}: {len(sessions)} sessions run")


def png_pixels(data):
    """The palette and the unfiltered image rows of a palette PNG (any bit depth to 8)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    header = palette = None
    compressed = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            compressed += body
    width, height, depth, colour_type = header[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    stride = (width * channels * depth + 7) // 8
    unit = max(1, channels * depth // 8)
    raw = zlib.decompress(compressed)
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - unit] if i >= unit else 0
            up = previous[i]
            corner = previous[i - unit] if i >= unit else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[i] = (row[i] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    return header, palette, rows


def same_file(reference, other):
    a = reference.read_bytes()
    b = other.read_bytes()
    if a == b:
        return True
    if reference.suffix == ".png":
        try:
            return png_pixels(a)[:2] == png_pixels(b)[:2] and png_pixels(a)[2] == png_pixels(b)[2]
        except (ValueError, zlib.error, struct.error, KeyError, TypeError):
            return False
    return False


def compare(reference_root, other_root, sessions):
    differences = []
    files = 0
    for name, _, _ in sessions:
        ref = reference_root / name
        oth = other_root / name
        ref_files = sorted(p.relative_to(ref) for p in ref.rglob("*") if p.is_file())
        oth_files = sorted(p.relative_to(oth) for p in oth.rglob("*") if p.is_file())
        if ref_files != oth_files:
            only = sorted(set(ref_files) ^ set(oth_files))
            differences.append(f"{name}: files differ: {', '.join(map(str, only[:5]))}")
        for relative in ref_files:
            if (oth / relative).exists():
                files += 1
                if not same_file(ref / relative, oth / relative):
                    differences.append(f"{name}/{relative}")
    return files, differences


def check_reproducer(root, label):
    report = (root / "reproducer" / "reproducer.txt").read_bytes().split(b"\r\n")
    if len(report) < 3 or report[2] != REPRODUCER_LINE:
        shown = report[2].decode("cp866", "replace") if len(report) >= 3 else "(none)"
        return [f"{label}: reproducer line 3 is {shown!r}"]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", choices=sorted(BUILDS))
    here = Path(__file__).resolve().parent
    parser.add_argument("--source", type=Path, default=here.parent.parent)
    parser.add_argument("--reference", type=Path,
                        default=os.environ.get("VELLUMAR_BINARY"),
                        help="the x86-64 program to compare with (default $VELLUMAR_BINARY)")
    parser.add_argument("--work", type=Path, help="keep the runs in this folder")
    parser.add_argument("--build-root", type=Path, default=os.environ.get("VELLUMAR_BUILD_DIR"),
                        help="where the build is made (default $VELLUMAR_BUILD_DIR)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    if args.reference is None or not args.reference.exists():
        print("FAILED: no reference program (give --reference or set VELLUMAR_BINARY)")
        return 1
    source = args.source.resolve()
    spec = BUILDS[args.build]
    print(f"differential corpus: {spec['what']}")
    if args.build_root is None:
        print("FAILED: no folder to build in (give --build-root or set VELLUMAR_BUILD_DIR)")
        return 1
    program = build(source, spec, args.jobs, args.build_root.resolve())
    if spec.get("wine"):
        prepare_wine(program)

    assets = [source / "assets" / name for name in ("vgarus.fnt", "readme.txt")]
    assets = [a for a in assets if a.exists()]
    sessions = corpus.all_sessions()
    work = args.work or Path(tempfile.mkdtemp(prefix=f"vellumar-differential-{args.build}-"))
    if args.work and work.exists():
        shutil.rmtree(work)
    reference_root = work / "reference"
    other_root = work / args.build
    try:
        run_corpus("reference (x86-64, x87)", [str(args.reference.resolve())], sessions,
                   reference_root, assets, args.jobs)
        run_corpus(args.build, spec["runner"] + [str(program)], sessions, other_root, assets,
                   args.jobs)
        files, differences = compare(reference_root, other_root, sessions)
        differences += check_reproducer(reference_root, "reference")
        differences += check_reproducer(other_root, args.build)
        if differences:
            for line in differences[:40]:
                print(f"different: {line}")
            print(f"FAILED: {len(differences)} differences in {files} files "
                  f"(runs kept in {work})")
            return 1
        print(f"{files} files of {len(sessions)} sessions the same")
        return 0
    finally:
        if not args.work and not os.environ.get("VELLUMAR_KEEP_DIFFERENTIAL"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
