#!/usr/bin/env python3
"""Benchmark: klasdump against the tools a user would pick instead, as one table of ratios.

Usage: bench.py KLASDUMP [RUNS [DYNAMIC_KLASDUMP]]
Medians of RUNS runs, 5 by default. Heap allocations are counted by valgrind, which sees them
only in a dynamically linked program: DYNAMIC_KLASDUMP, a build of the same sources with
KLASDUMP_STATIC=OFF (make bench builds one).
Needs: python3, xxd, cat, a JDK (javap, jimage), /usr/bin/time, valgrind; builds its own inputs.
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
binary = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
dynamic = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else binary
work = tempfile.mkdtemp(prefix="klasdump-bench-")
rows = []


def timed(cmd, stdout=None, shell=False, writes=None):
    """Median wall time of runs of cmd, writing to stdout (a path) when given. Each run writes a
    new file (stdout, or writes), so that no run pays for truncating the last one's output."""
    times = []
    for _ in range(runs):
        for path in (stdout, writes):
            if path and os.path.exists(path):
                os.remove(path)
        out = open(stdout, "wb") if stdout else subprocess.DEVNULL
        start = time.perf_counter()
        subprocess.run(cmd, stdout=out, stderr=subprocess.DEVNULL, shell=shell)
        times.append(time.perf_counter() - start)
        if stdout:
            out.close()
    return statistics.median(times)


def row(what, value, target=""):
    rows.append((what, value, target))


# 1. Throughput on a large synthetic class file.
big = os.path.join(work, "big.class")
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "10", big], check=True)
listing = os.path.join(work, "big.lst")
t_kd = timed([binary, big, listing], writes=listing)
listing_mb = os.path.getsize(listing) / 1e6
t_xxd = timed(["xxd", big], stdout=os.path.join(work, "big.xxd"))
xxd_mb = os.path.getsize(os.path.join(work, "big.xxd")) / 1e6
t_cat = timed(["cat", listing], stdout=os.path.join(work, "copy.lst"))
row("input MB / listing MB", f"{os.path.getsize(big) / 1e6:.1f} / {listing_mb:.0f}")
row("klasdump listing MB/s", f"{listing_mb / t_kd:.0f}")
row("xxd output MB/s", f"{xxd_mb / t_xxd:.0f}")
row("cat of the listing MB/s", f"{listing_mb / t_cat:.0f}")
row("klasdump / xxd output throughput", f"{(listing_mb / t_kd) / (xxd_mb / t_xxd):.2f}x", ">= 3")
row("klasdump time / cat time", f"{t_kd / t_cat:.2f}x", "<= 3")

# 2. Real class files: one process per file, as a user lists a folder.
corpus = os.path.join(work, "corpus")
os.makedirs(corpus)
java_home = os.path.dirname(os.path.dirname(os.path.realpath(shutil.which("javap"))))
subprocess.run(["jimage", "extract", "--dir", os.path.join(work, "jdk"), "--include",
                "regex:/java.base/java/(util|lang)/[^/]*\\.class", os.path.join(java_home, "lib", "modules")],
               check=True)
files = sorted(glob.glob(os.path.join(work, "jdk", "java.base", "java", "*", "*.class")))[:600]
files += glob.glob(os.path.join(HERE, "..", "tests", "java", "*.class"))
for i, path in enumerate(files):
    shutil.copy(path, os.path.join(corpus, f"{i:04d}.class"))
files = sorted(glob.glob(os.path.join(corpus, "*.class")))
listed = subprocess.run(f"for f in {corpus}/*.class; do '{binary}' \"$f\" /dev/null; done",
                        shell=True, capture_output=True, text=True).stdout
ok = listed.count("no errors")
t_loop = timed(f"for f in {corpus}/*.class; do '{binary}' \"$f\" >/dev/null; done", shell=True)
t_true = timed(f"for f in {corpus}/*.class; do /bin/true \"$f\" >/dev/null; done", shell=True)
t_javap = timed(["javap", "-c", "-v", "-p"] + files)
largest = max(files, key=os.path.getsize)
t_one = timed([binary, largest])
t_javap_one = timed(["javap", "-c", "-v", "-p", largest])
row("corpus files (listed without error)", f"{len(files)} ({ok})")
row("klasdump loop / /bin/true loop", f"{t_loop / t_true:.2f}x", "<= 2")
row("javap batch / klasdump loop", f"{t_javap / t_loop:.2f}x", ">= 2.5")
row(f"largest file ({os.path.getsize(largest)} B): javap / klasdump", f"{t_javap_one / t_one:.0f}x", ">= 100")

# 3. Memory: peak RSS, and heap allocations that don't depend on the input.
small = os.path.join(work, "s.class")
shutil.copy(os.path.join(HERE, "..", "examples", "Hello.class"), small)
large = os.path.join(work, "l.class")
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "100", large], check=True)


def peak_kb(path):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", binary, path, os.devnull],
                         capture_output=True, text=True).stderr
    return int(out.split()[-1])


def allocations(path):
    out = subprocess.run(["valgrind", dynamic, path, os.devnull], capture_output=True, text=True).stderr
    for line in out.splitlines():
        if "total heap usage" in line:
            return int(line.split(":")[1].split()[0].replace(",", ""))
    return -1


rss_small, rss_large = peak_kb(small), peak_kb(large)
row("peak RSS KB, 1 KB / 100 MB input", f"{rss_small} / {rss_large}", "< 4096, within 20 %")
medium = os.path.join(work, "m.class")
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "2", medium], check=True)
a_small, a_medium = allocations(small), allocations(medium)
row("heap allocations, 1 KB / 2 MB input", f"{a_small} / {a_medium}",
    "equal: none after start-up")

width = max(len(r[0]) for r in rows)
print(f"{'measure'.ljust(width)}  {'value':>14}  target")
for what, value, target in rows:
    print(f"{what.ljust(width)}  {value:>14}  {target}")
shutil.rmtree(work)
