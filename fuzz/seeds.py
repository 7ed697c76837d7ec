#!/usr/bin/env python3
"""Writes the input of every golden case, and every real class file, into a seed folder."""
import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import golden  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for path in sorted(glob.glob(os.path.join(HERE, "..", "tests", "golden", "*.txt"))):
    for case in golden.load(path):
        if case.input:
            name = os.path.basename(path)[:-4] + (f"_{case.row}" if case.row else "")
            with open(os.path.join(out, name + ".class"), "wb") as f:
                f.write(case.input)
for path in glob.glob(os.path.join(HERE, "..", "tests", "java", "*.class")) + \
        glob.glob(os.path.join(HERE, "..", "examples", "*.class")):
    with open(os.path.join(out, "real_" + os.path.basename(path)), "wb") as f:
        f.write(open(path, "rb").read())
