#!/usr/bin/env python3
"""Benchmark: klasdump against the tools a user would pick instead, as one table of ratios.

Usage: bench.py KLASDUMP DOS_KLASDUMP DYNAMIC_KLASDUMP [RUNS]
Times are medians of RUNS runs (9 by default) by hyperfine, from its JSON export; every timed run
writes a fresh file, so that none pays for truncating the last one's output. The throughput
commands are timed in turns, a few runs each per turn, and each ratio is the median of its
turns' ratios: a machine whose speed drifts then shifts both sides of a ratio alike. Heap allocations are
counted by valgrind, which sees them only in a dynamically linked program: DYNAMIC_KLASDUMP, a
build of the same sources with KLASDUMP_STATIC=OFF (make bench builds one, and the DOS build).
The corpus loop is held against a floor: a static C program, built here, that only creates its
output file and writes one byte, as every run of the lister must at least do.
Needs: python3, hyperfine, xxd, cat, cc, a JDK (javap, jimage), /usr/bin/time, valgrind.
"""
import glob
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
binary, dos, dynamic = (os.path.abspath(p) for p in sys.argv[1:4])
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 9
work = tempfile.mkdtemp(prefix="klasdump-bench-")
rows = []


def measured(command, writes=None, runs=runs):
    """Seconds of command (a shell command line) by hyperfine: the median wall time and the mean
    CPU time (user + system, from the children's rusage); writes is removed first. A class file
    that ends in an error report exits with 1, so exit statuses are not checked."""
    export = os.path.join(work, "hyperfine.json")
    prepare = f"rm -f {writes}" if writes else "true"  # writes may be a shell pattern
    subprocess.run(["hyperfine", "--style", "none", "--ignore-failure", "--warmup", "1", "--runs", str(runs),
                    "--prepare", prepare, "--export-json", export, command],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(export) as f:
        result = json.load(f)["results"][0]
    return result["median"], result["user"] + result["system"]


def timed(command, writes=None, runs=runs):
    return measured(command, writes, runs)[0]


def per(a, b, form="{:.2f}x"):
    """a / b as form gives it, or n/a where b took no measurable time."""
    return form.format(a / b) if b > 0 else "n/a"


def row(what, value, target=""):
    rows.append((what, value, target))


def q(path):
    return shlex.quote(path)


# 1. Throughput on large synthetic class files, for both targets: the benchmark's own class and
# one of 16 MB. Each listing run is followed by cat copying the very file it wrote to a new file.
big, big16 = os.path.join(work, "big.class"), os.path.join(work, "big16.class")
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "10", big], check=True)
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "16", big16], check=True)
listing, copy = os.path.join(work, "big.lst"), os.path.join(work, "copy.lst")
listing16 = os.path.join(work, "big16.lst")
xxd_out, dos_listing = os.path.join(work, "big.xxd"), os.path.join(work, "dos.lst")
throughput = {
    "kd": (f"{q(binary)} {q(big)} {q(listing)}", listing),
    "cat": (f"cat {q(listing)} > {q(copy)}", copy),
    "kd16": (f"{q(binary)} {q(big16)} {q(listing16)}", listing16),
    "cat16": (f"cat {q(listing16)} > {q(copy)}", copy),
    "xxd": (f"xxd {q(big)} > {q(xxd_out)}", xxd_out),
    "dos": (f"{q(dos)} {q(big)} {q(dos_listing)}", dos_listing),
    "dos_cat": (f"cat {q(dos_listing)} > {q(copy)}", copy),
}
for name in ("kd", "kd16", "dos"):
    subprocess.run(throughput[name][0], shell=True, check=True, stdout=subprocess.DEVNULL)
turns = {name: [] for name in throughput}  # each turn's wall time
cpu = {name: [] for name in throughput}    # and its CPU time
for _ in range(max(runs // 3, 3)):
    for name, (command, writes) in throughput.items():
        wall, spent = measured(command, writes=q(writes), runs=3)
        turns[name].append(wall)
        cpu[name].append(spent)


def ratios(times, a, b):
    """The turns' ratios of a to b, leaving out a turn whose b took no measurable time."""
    return [x / y for x, y in zip(times[a], times[b]) if y > 0]


def median_ratio(a, b, times=turns):
    found = ratios(times, a, b)
    return statistics.median(found) if found else float("nan")


def spread(a, b, times):
    """The median of the turns' ratios with their range, or n/a where none could be taken."""
    found = ratios(times, a, b)
    if not found:
        return "n/a"
    return f"{statistics.median(found):.2f}x ({min(found):.2f}-{max(found):.2f})"


# A single-threaded run whose wall time is well above its CPU time waited for a core or the disk:
# then the wall-time ratios say more about the machine than about the programs.
waited = [w / c for name in ("kd", "kd16") for w, c in zip(turns[name], cpu[name]) if c > 0]
loaded = bool(waited) and statistics.median(waited) > 1.25


t_kd, t_cat, t_xxd, t_dos = (statistics.median(turns[n]) for n in ("kd", "cat", "xxd", "dos"))
listing_mb = os.path.getsize(listing) / 1e6
xxd_mb = os.path.getsize(xxd_out) / 1e6
dos_mb = os.path.getsize(dos_listing) / 1e6
row("input MB / listing MB", f"{os.path.getsize(big) / 1e6:.1f} / {listing_mb:.0f}")
row("klasdump listing MB/s", per(listing_mb, t_kd, "{:.0f}"))
row("xxd output MB/s", per(xxd_mb, t_xxd, "{:.0f}"))
row("cat of the listing MB/s", per(listing_mb, t_cat, "{:.0f}"))
row("klasdump / xxd output throughput",
    per(listing_mb / xxd_mb, median_ratio('kd', 'xxd')), ">= 6")
row("klasdump CPU / cat CPU", spread("kd", "cat", cpu), "<= 0.9")
row("klasdump wall time / cat wall time", spread("kd", "cat", turns))
row("16 MB class: klasdump CPU / cat CPU", spread("kd16", "cat16", cpu), "<= 0.9")
row("16 MB class: klasdump wall time / cat wall time", spread("kd16", "cat16", turns))
if loaded:
    row("wall time", "not judged", f"the runs waited {statistics.median(waited):.2f}x their CPU time: loaded")
row("DOS build: listing MB/s", per(dos_mb, t_dos, "{:.0f}"))
row("DOS build: CPU / cat CPU", spread("dos", "dos_cat", cpu), "<= 1.4")
row("DOS build / Unix build, CPU per listing MB",
    f"{median_ratio('dos', 'kd', cpu) * listing_mb / dos_mb:.2f}x", "<= 1.1")

# 2. Real class files: one process per file, as a user lists a folder. The first part's 800 MB of
# output goes first, and the disk settles, so that its write-back does not fall in these loops.
for path in (listing, listing16, copy, xxd_out, dos_listing):
    os.remove(path)
os.sync()
corpus = os.path.join(work, "corpus")
os.makedirs(corpus)
java_home = os.path.dirname(os.path.dirname(os.path.realpath(shutil.which("javap"))))
subprocess.run(["jimage", "extract", "--dir", os.path.join(work, "jdk"), "--include",
                "regex:/java.base/java/(util|lang)/[^/]*\\.class",
                os.path.join(java_home, "lib", "modules")], check=True)
files = sorted(glob.glob(os.path.join(work, "jdk", "java.base", "java", "*", "*.class")))[:600]
files += glob.glob(os.path.join(HERE, "..", "tests", "java", "*.class"))
for i, path in enumerate(files):
    shutil.copy(path, os.path.join(corpus, f"{i:04d}.class"))
files = sorted(glob.glob(os.path.join(corpus, "*.class")))
listed = subprocess.run(f"for f in {q(corpus)}/*.class; do {q(binary)} \"$f\" /dev/null; done",
                        shell=True, capture_output=True, text=True).stdout
ok = listed.count("no errors")
floor_c, floor = os.path.join(work, "floor.c"), os.path.join(work, "floor")
with open(floor_c, "w") as f:
    f.write('#include <stdio.h>\n'
            'int main(int argc, char** argv)\n'
            '{\n'
            '    FILE* out = argc > 2 ? fopen(argv[2], "w") : NULL;\n'
            '    return out == NULL || fputc(10, out) == EOF || fclose(out) != 0;\n'
            '}\n')
subprocess.run(["cc", "-O2", "-static", "-o", floor, floor_c], check=True)


def corpus_loop(program):
    """One process per class file, each writing its listing to a fresh file of its own."""
    return f"for f in {q(corpus)}/*.class; do {q(program)} \"$f\" \"$f.lst\" >/dev/null; done"


# Interleaved turns; the fastest turn of each side is the one least disturbed by the machine.
loops = {"kd": [], "floor": []}
for _ in range(7):
    for name, program in (("kd", binary), ("floor", floor)):
        loops[name].append(timed(corpus_loop(program), writes=f"{q(corpus)}/*.lst", runs=3))
t_loop, t_floor = min(loops["kd"]), min(loops["floor"])
t_true = timed(f"for f in {q(corpus)}/*.class; do /bin/true \"$f\" >/dev/null; done")
t_javap = timed("javap -c -v -p " + " ".join(map(q, files)) + " >/dev/null", runs=3)
largest = max(files, key=os.path.getsize)
t_one = timed(f"{q(binary)} {q(largest)} >/dev/null")
t_javap_one = timed(f"javap -c -v -p {q(largest)} >/dev/null", runs=3)
row("corpus files (listed without error)", f"{len(files)} ({ok})")
row("klasdump loop / static floor loop (to files)", per(t_loop, t_floor),
    "<= 1.1")
row("klasdump loop / /bin/true loop (information)", per(t_loop, t_true))
row("javap batch / klasdump loop", per(t_javap, t_loop), ">= 5")
row(f"largest file ({os.path.getsize(largest)} B): javap / klasdump", per(t_javap_one, t_one, "{:.0f}x"),
    ">= 300")

# 3. Memory: peak RSS, and heap allocations that don't depend on the input.
small = os.path.join(work, "s.class")
shutil.copy(os.path.join(HERE, "..", "examples", "Hello.class"), small)
large = os.path.join(work, "l.class")
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "100", large], check=True)


def peak_kb(program, path):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", program, path, os.devnull],
                         capture_output=True, text=True).stderr
    return int(out.split()[-1])


def allocations(path):
    out = subprocess.run(["valgrind", dynamic, path, os.devnull], capture_output=True, text=True).stderr
    for line in out.splitlines():
        if "total heap usage" in line:
            return int(line.split(":")[1].split()[0].replace(",", ""))
    return -1


for name, program in (("", binary), ("DOS build: ", dos)):
    rss_small, rss_large = peak_kb(program, small), peak_kb(program, large)
    row(f"{name}peak RSS KB, 1 KB / 100 MB input", f"{rss_small} / {rss_large}", "< 1536")
medium = os.path.join(work, "m.class")
subprocess.run([sys.executable, os.path.join(HERE, "make_class.py"), "2", medium], check=True)
a_small, a_medium = allocations(small), allocations(medium)
row("heap allocations, 1 KB / 2 MB input", f"{a_small} / {a_medium}", "equal: none after start-up")


def instructions_per_line(path):
    """The instructions of a whole run by callgrind, which counts the same on every run, over the
    listing's lines: the generation's cost, apart from the kernel's."""
    listed = os.path.join(work, "counted.lst")
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + os.devnull, binary,
                          path, listed], capture_output=True, text=True).stderr
    counted = [line for line in out.splitlines() if "Collected" in line]
    with open(listed, "rb") as f:
        lines = f.read().count(b"\n")
    return int(counted[-1].split(":")[1].strip()) / lines if counted and lines else float("nan")


row("instructions per listing line, 2 MB input (callgrind)", f"{instructions_per_line(medium):.0f}")

width = max(len(r[0]) for r in rows)
print(f"{'measure'.ljust(width)}  {'value':>14}  target")
for what, value, target in rows:
    print(f"{what.ljust(width)}  {value:>14}  {target}")
shutil.rmtree(work)
