#!/usr/bin/env python3
"""Cross-checks klasdump's instruction lines against javap -c for real class files.

For every Code attribute, in file order, the pcs, the mnemonics (mapped from the newer names to
the early ones) and the constant-pool and branch operands must agree. A listing that ends in an
error must agree with javap up to its last instruction line.
"""
import re
import subprocess
import sys

EARLY = {
    "ldc": "ldc1", "ldc_w": "ldc2", "ldc2_w": "ldc2w", "invokespecial": "invokenonvirtual",
    "i2b": "int2byte", "i2c": "int2char", "i2s": "int2short", "iconst_m1": "iconst_ml",
    "astore_0": "pstore_0", "astore_1": "pstore_1", "astore_2": "pstore_2", "astore_3": "pstore_3",
}
BRANCH = re.compile(r"^(if\w*|goto|jsr)$")
# Instructions whose first operand both tools show: a pool index, a branch target or an immediate.
FIRST_OPERAND = {"getstatic", "putstatic", "getfield", "putfield", "invokevirtual", "invokenonvirtual",
                 "invokestatic", "invokeinterface", "new", "anewarray", "multianewarray", "checkcast",
                 "instanceof", "ldc1", "ldc2", "ldc2w", "bipush", "sipush"}


def has_operand(name):
    return name in FIRST_OPERAND or (BRANCH.match(name) and name not in ("ifnull", "ifnonnull"))


def javap_code(path):
    out = subprocess.run(["javap", "-c", "-p", path], capture_output=True, text=True, check=True).stdout
    blocks, current = [], None
    for line in out.splitlines():
        if line.strip() == "Code:":
            current = []
            blocks.append(current)
            continue
        m = re.match(r"^\s+(\d+): ([a-z]\w*)\s*(.*)$", line)
        if m and current is not None:
            pc, name, rest = int(m[1]), EARLY.get(m[2], m[2]), m[3]
            operand = None
            if has_operand(name):
                operand = int(rest.lstrip("#").split()[0].rstrip(",")) & (0xFF if name == "bipush" else 0xFFFF)
            current.append((pc, name, operand))
    return blocks


def klasdump_code(command, path):
    out = subprocess.run(command + [path], capture_output=True).stdout.decode("latin-1")
    out = out.replace("\r\n", "\n")  # the DOS target's newlines
    blocks, current, depth = [], None, 0
    for line in out.split("\n"):
        counters = re.findall(r"\[([0-9a-f]{4})\] ", line)
        text = re.sub(r"^.{24}(\[[0-9a-f]{4}\] )*", "", line)
        if "codelength  : " in line:
            current, depth = [], len(counters) + 1
            blocks.append(current)
            continue
        if current is None:
            continue
        if "excep_length: " in line:
            current = None
            continue
        if len(counters) != depth:
            continue  # a switch entry, or the first part of a wrapped prefix
        words = text.split()
        name = words[0] if words[0] != "ungueltiger" else "ungueltiger opcode"
        operand = int(words[1].split(",")[0], 16) if has_operand(name) else None
        current.append((int(counters[-1], 16), name, operand))
    return blocks


def main():
    # KLASDUMP [--emulator=WORD ...] CLASS ...: the emulator's words run the program (qemu, wine)
    emulator = [a.split("=", 1)[1] for a in sys.argv[2:] if a.startswith("--emulator=")]
    paths = [a for a in sys.argv[2:] if not a.startswith("--emulator=")]
    command = emulator + [sys.argv[1]]
    failed = 0
    for path in paths:
        expected, actual = javap_code(path), klasdump_code(command, path)
        problems = []
        if len(actual) > len(expected):
            problems.append(f"{len(actual)} code arrays, javap has {len(expected)}")
        for i, (a, e) in enumerate(zip(actual, expected)):
            last = i == len(actual) - 1
            if a != e[:len(a)] or (len(a) < len(e) and not last):
                for x, y in zip(a, e):
                    if x != y:
                        problems.append(f"code array {i}: klasdump {x}, javap {y}")
                        break
                else:
                    problems.append(f"code array {i}: {len(a)} instructions, javap {len(e)}")
        if len(actual) < len(expected) and actual and len(actual[-1]) == len(expected[len(actual) - 1]):
            problems.append(f"{len(actual)} code arrays, javap has {len(expected)}")
        print(("FAIL " if problems else "ok   ") + path + f" ({sum(map(len, actual))} instructions)")
        for p in problems:
            print("  " + p)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
