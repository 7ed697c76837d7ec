#!/usr/bin/env python3
"""Checks a Windows ZIP as a Windows user meets it: the program randomises its addresses and runs
no data, carries its version resource and manifest and no initialised buffer of zeros; the text
files have CR LF line ends; the HTML manual's examples have no stray line break; the sample and
the notices of the runtime it holds are there. Usage: check_windows.py ZIP"""
import re
import struct
import sys
import zipfile

DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA = 0x40, 0x100, 0x20
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)


def dll_characteristics(exe):
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    check("a PE header", exe[pe:pe + 4] == b"PE\0\0")
    optional = pe + 24
    magic = struct.unpack_from("<H", exe, optional)[0]
    return magic == 0x20B, struct.unpack_from("<H", exe, optional + 70)[0]


def section_sizes(exe):
    """Each section's name and its size in the file."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H", exe, pe + 6)[0], struct.unpack_from("<H", exe, pe + 20)[0]
    table = pe + 24 + optional_size
    sizes = {}
    for i in range(count):
        name = exe[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode()
        sizes[name] = struct.unpack_from("<I", exe, table + 40 * i + 16)[0]
    return sizes


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path) as z:
        files = {name.split("/", 1)[1]: z.read(name) for name in z.namelist() if not name.endswith("/")}
    exe = files["klasdump.exe"]
    wide, flags = dll_characteristics(exe)
    check("dynamic base", flags & DYNAMIC_BASE)
    check("NX compatible", flags & NX_COMPAT)
    if wide:
        check("high-entropy addresses", flags & HIGH_ENTROPY_VA)
    for text in ("ProductName", "ProductVersion", "FileDescription", "LegalCopyright"):
        check(f"version resource {text}", text.encode("utf-16-le") in exe)
    for text in (b"asInvoker", b"longPathAware", b"supportedOS"):
        check(f"manifest {text.decode()}", text in exe)
    check("a .data section under 64 KiB (the buffers are zero-filled storage)",
          section_sizes(exe).get(".data", 0) < 65536)
    check("examples/Hello.class", files.get("examples/Hello.class", b"")[:4] == b"\xca\xfe\xba\xbe")
    check("the mingw-w64 runtime's notice", b"mingw-w64" in files.get("THIRD-PARTY-NOTICES.txt", b""))
    for name in ("LICENSE", "README.md", "README.txt", "THIRD-PARTY-NOTICES.txt", "klasdump.txt",
                 "klasdump.html"):
        data = files.get(name, b"")
        check(f"{name} has CR LF line ends", data.count(b"\n") == data.count(b"\r\n") > 0)
    for pre in re.findall(rb"<pre>.*?</pre>", files["klasdump.html"], re.S):
        check("no <br/> inside <pre> in klasdump.html", b"<br" not in pre)
    for f in failures:
        print(f"{path}: no {f}" if not f.startswith("no ") else f"{path}: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
