#!/usr/bin/env python3
"""Writes a large well-formed class file: a big constant pool and methods with long code arrays
of mixed instructions and switches. Usage: make_class.py SIZE_MB OUT [CODE_PER_METHOD [SEED]]"""
import random
import struct
import sys

size = int(float(sys.argv[1]) * 1024 * 1024)
out_path = sys.argv[2]
code_length = int(sys.argv[3]) if len(sys.argv) > 3 else 60000
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)


def u1(v):
    return struct.pack(">B", v)


def u2(v):
    return struct.pack(">H", v)


def u4(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


pool = [b"\x01" + u2(4) + b"Code", b"\x01" + u2(15) + b"LineNumberTable"]
while len(pool) < 30000:
    k = len(pool) % 6
    if k == 0:
        text = ("name%d/with/some/path" % len(pool)).encode()
        pool.append(b"\x01" + u2(len(text)) + text)
    elif k == 1:
        pool.append(b"\x03" + u4(len(pool)))
    elif k == 2:
        pool.append(b"\x0a" + u2(3) + u2(4))
    elif k == 3:
        pool.append(b"\x0c" + u2(3) + u2(5))
    elif k == 4:
        pool.append(b"\x07" + u2(3))
    else:
        pool.append(b"\x08" + u2(3))
pool_bytes = b"".join(pool)


def instructions(length):
    code = bytearray()
    while len(code) < length - 40:
        pc = len(code)
        r = rng.random()
        if r < 0.30:
            code += bytes([rng.choice([0x03, 0x04, 0x1a, 0x1b, 0x2a, 0x3c, 0x59, 0x60, 0x57, 0xac])])
        elif r < 0.45:
            code += bytes([0x10, rng.randrange(256)])
        elif r < 0.55:
            code += bytes([0x11]) + u2(rng.randrange(65536))
        elif r < 0.70:
            code += bytes([0xb6]) + u2(rng.randrange(1, 30000))
        elif r < 0.80:
            code += bytes([rng.choice([0xa7, 0xa1, 0x99])]) + u2(rng.randrange(65536))
        elif r < 0.86:
            code += bytes([0x84, rng.randrange(256), rng.randrange(256)])
        elif r < 0.90:
            code += bytes([0xbc, rng.randrange(4, 12)])
        elif r < 0.93:
            code += bytes([0xc4, 0x01, 0x15, rng.randrange(256)])
        elif r < 0.97:
            code += bytes([0xaa]) + bytes(3 - pc % 4) + u4(20) + u4(0) + u4(3) + b"".join(u4(8 * i) for i in range(4))
        else:
            code += bytes([0xab]) + bytes(3 - pc % 4) + u4(20) + u4(2) + u4(7) + u4(12) + u4(99) + u4(16)
    code += bytes(length - 1 - len(code)) + b"\xb1"
    return bytes(code)


template = instructions(code_length)
code_attr = u2(1) + u4(12 + len(template) + 14) + u2(4) + u2(8) + u4(len(template)) + template
code_attr += u2(0) + u2(1) + u2(2) + u4(6) + u2(1) + u2(0) + u2(1)
method = u2(0x0009) + u2(3) + u2(5) + u2(1) + code_attr
methods = max(1, (size - len(pool_bytes)) // len(method))
with open(out_path, "wb") as f:
    f.write(b"\xca\xfe\xba\xbe" + u2(3) + u2(45) + u2(len(pool) + 1) + pool_bytes)
    f.write(u2(0x0021) + u2(5) + u2(5) + u2(0) + u2(0))
    if methods > 65535:
        raise SystemExit("too large: raise CODE_PER_METHOD")
    f.write(u2(methods))
    for _ in range(methods):
        f.write(method)
    f.write(u2(0))
