#!/usr/bin/env python3
"""Compares two klasdump programs on every class file of a folder: listing, report, exit status.

Usage: compare.py OLD NEW DIR     (every file under DIR is taken as a class file)
Each program lists each file twice: to a listing file of its own, and to standard output. Any
difference is printed, and the exit status is 1 when there is one. Use it to check that a change
of the writer changes nothing: keep the program from before the change as OLD. DIR may be
`jimage extract` of a JDK's modules.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile


def run(program, path, listing):
    proc = subprocess.run([program, path, listing], capture_output=True)
    to_stdout = subprocess.run([program, path], capture_output=True)
    with open(listing, "rb") as f:
        return (f.read(), proc.stdout, proc.stderr, proc.returncode,
                to_stdout.stdout, to_stdout.stderr, to_stdout.returncode)


def compare(old, new, path, work):
    base = os.path.join(work, str(os.getpid()))
    a, b = run(old, path, base + ".old"), run(new, path, base + ".new")
    if a == b:
        return None, len(a[0])
    names = ("listing", "report", "stderr", "exit", "stdout listing", "its stderr", "its exit")
    what = [name for name, x, y in zip(names, a, b) if x != y]
    return f"{path}: {', '.join(what)} differ", len(a[0])


def main():
    old, new, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    paths = sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files)
    if not paths:
        sys.exit(f"no files in {folder}")
    with tempfile.TemporaryDirectory(prefix="klasdump-compare-") as work, \
            concurrent.futures.ProcessPoolExecutor() as pool:
        results = list(pool.map(compare, [old] * len(paths), [new] * len(paths), paths,
                                [work] * len(paths), chunksize=64))
    differences = [r for r, _ in results if r]
    for d in differences[:50]:
        print(d)
    total = sum(size for _, size in results)
    print(f"{len(paths)} files, {total / 1e6:.0f} MB of listing: "
          f"{len(differences)} differ")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
