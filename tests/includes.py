#!/usr/bin/env python3
"""The program's rooms include only the rooms below them, in this order; a room is a header and
its source (platform's two sources are one room; main and exit stand above all)."""
import os
import re
import sys

ROOMS = ["platform", "report", "input", "listing", "records", "fields", "text", "opcodes",
         "disassembler", "attributes", "body", "pool", "driver", "main"]
ROOM_OF = {"platform_posix": "platform", "platform_windows": "platform", "exit": "main"}

src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
faults = []
for name in sorted(os.listdir(src)):
    stem, ext = os.path.splitext(name)
    if ext not in (".h", ".cpp"):
        continue
    room = ROOM_OF.get(stem, stem)
    if room not in ROOMS:
        faults.append(f"{name}: a room the order does not name")
        continue
    for included in re.findall(r'^#include "(\w+)\.h"', open(os.path.join(src, name)).read(), re.M):
        if included != room and ROOMS.index(included) >= ROOMS.index(room):
            faults.append(f"{name} includes {included}.h, which is not below it")
print("\n".join(faults) or f"{len(ROOMS)} rooms, every include pointing down")
sys.exit(1 if faults else 0)
