#!/usr/bin/env python3
"""Stress checks: memory stays under 2 MB whatever the input's size, a reader that closes early
ends the run, no shell route of standard output and standard error onto the class file changes it,
and an output name that turns into a link to the input while the program runs never costs the
class file. Usage: stress.py KLASDUMP MAKE_CLASS SMALL_CLASS [--emulator=WORD ...]
Under an emulator (qemu, wine) the memory is not checked: it would be the emulator's."""
import collections
import os
import subprocess
import sys
import tempfile
import threading

binary, make_class, small = sys.argv[1], sys.argv[2], sys.argv[3]
emulator = [a.split("=", 1)[1] for a in sys.argv[4:] if a.startswith("--emulator=")]
work = tempfile.mkdtemp(prefix="klasdump-stress-")
large = os.path.join(work, "large.class")
subprocess.run([sys.executable, make_class, "20", large], check=True)
failures = []


# Measured by time(1): a child of this process would count the interpreter it was forked from.
def peak_rss_kb(path):
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", binary, path, os.path.join(work, "out.lst")],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        failures.append(f"{path}: exit status {proc.returncode}")
    return int(proc.stderr.split()[-1])


if emulator:
    print(f"peak RSS not checked: it would be that of {emulator[-1]}")
else:
    small_kb, large_kb = peak_rss_kb(small), peak_rss_kb(large)
    print(f"peak RSS: {small_kb} KB for {os.path.getsize(small)} bytes, "
          f"{large_kb} KB for {os.path.getsize(large)} bytes")
    if small_kb >= 2048 or large_kb >= 2048:
        failures.append("peak RSS reaches 2 MB")

# A listing into a pipe whose reader stops after one line: the run must end, not hang.
command = " ".join(f"'{word}'" for word in emulator + [binary, large])
pipe = subprocess.run(f"{command} | head -c 100", shell=True, capture_output=True, timeout=60)
if len(pipe.stdout) != 100:
    failures.append(f"head read {len(pipe.stdout)} bytes")


def race(runs):
    """The output name swapped between a new file and a link to the input, as fast as it goes."""
    folder = os.path.join(work, "race")
    os.mkdir(folder)
    victim, out, spare = (os.path.join(folder, n) for n in ("in.class", "out.lst", "spare"))
    original = open(small, "rb").read()
    with open(victim, "wb") as f:
        f.write(original)
    done = threading.Event()

    def swap():
        link = False
        while not done.is_set():
            if link:
                os.symlink("in.class", spare)
            else:
                open(spare, "wb").close()
            os.replace(spare, out)
            link = not link

    swapper = threading.Thread(target=swap)
    swapper.start()
    known = {"no errors", "error 24 : output file is the input file"}
    reports = collections.Counter()
    odd = []  # the exit status and standard error of each run whose report is none of the known
    try:
        for run in range(runs):
            proc = subprocess.run(emulator + [binary, victim, out], capture_output=True, timeout=60)
            report = proc.stdout.decode("latin-1").strip()
            reports[report] += 1
            if report not in known:
                odd.append(f"run {run + 1}: exit status {proc.returncode}, stderr {proc.stderr[-300:]!r}")
            if open(victim, "rb").read() != original:
                failures.append(f"race: the input changed at run {run + 1}")
                break
    finally:
        done.set()
        swapper.join()
    if odd:
        failures.append(f"race: unexpected reports {sorted(set(reports) - known)}; " + "; ".join(odd[:3]))
    print(f"race: {sum(reports.values())} runs, " + ", ".join(f"{n} x {r}" for r, n in reports.items()))


def routes():
    """Standard output and standard error on the class file by every shell route: the class file
    stays intact, and the exit status says whether the listing was made."""
    folder = os.path.join(work, "routes")
    os.mkdir(folder)
    victim = os.path.join(folder, "x.class")
    original = open(small, "rb").read()
    program = " ".join(f"'{word}'" for word in emulator + [os.path.abspath(binary)])
    cases = [("x.class >>x.class 2>&1", 1), ("x.class 1<>x.class 2>&1", 1),
             ("x.class out.lst 1<>x.class 2>&1", 0), ("x.class >/dev/full 2>>x.class", 1),
             ("x.class out.lst 2>&1 1<>x.class", 0), ("x.class 2>>x.class >>x.class", 1)]
    failed = len(failures)
    for words, status in cases:
        with open(victim, "wb") as f:
            f.write(original)
        proc = subprocess.run(f"{program} {words}", shell=True, cwd=folder, timeout=60,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if open(victim, "rb").read() != original:
            failures.append(f"route {words}: the class file changed")
        elif proc.returncode != status:
            failures.append(f"route {words}: exit status {proc.returncode}, expected {status}")
    print(f"routes: {len(cases)} shell routes to the class file, {len(failures) - failed} failed")


routes()
race(300 if emulator else 3000)

for f in failures:
    print("FAIL " + f)
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
