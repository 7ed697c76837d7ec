#!/usr/bin/env python3
"""Stress checks: memory stays under 2 MB whatever the input's size, and a reader that closes
early ends the run. Usage: stress.py KLASDUMP MAKE_CLASS SMALL_CLASS [--emulator=WORD ...]
Under an emulator (qemu, wine) only the reader is checked: the memory would be the emulator's."""
import os
import subprocess
import sys
import tempfile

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

for f in failures:
    print("FAIL " + f)
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
