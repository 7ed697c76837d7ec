#!/usr/bin/env python3
"""Archives for the archive reader's wholesale check, written byte by byte, and what Python's
zipfile reads of each: random archives (stored and deflated entries, names beyond ASCII, folders,
sizes and places in zip64 extra fields, zip64 end records, comments up to 65,535 bytes) and
broken ones made from them. Writes each archive to DIR and DIR/cases.json: one case an archive,
with zipfile's directory (name, size, compressed size, CRC-32, header place) and each entry's
bytes, or zipfile's refusal.
Usage: zip_cases.py DIR"""
import json
import os
import random
import struct
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
FULL = 0xFFFFFFFF


def entry(name, data, method=8, wide=(), **given):
    """An entry to write: wide names the fields its directory keeps in a zip64 extra field."""
    packed = zlib.compress(data, 9)[2:-4] if method == 8 else data
    e = {"name": name.encode(), "data": data, "packed": packed, "method": method, "wide": list(wide),
         "crc": zlib.crc32(data), "size": len(data), "flags": 0x800 if not name.isascii() else 0}
    e.update(given)
    return e


def archive(entries, comment=b"", zip64=False, size_change=0, start_change=0, count=None):
    """The bytes of an archive: local headers and data, the central directory, a zip64 end record
    and locator where zip64, and the end record with comment."""
    body = bytearray()
    central = bytearray()
    for e in entries:
        header = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, e["flags"], e["method"], 0, 0, e["crc"],
                            len(e["packed"]), e["size"], len(e["name"]), 0) + e["name"] + e["packed"]
        own = {"size": e.get("wide_size", e["size"]), "compressed": len(e["packed"]),
               "header": header + e.get("header_shift", 0)}
        fields = [f for f in ("size", "compressed", "header") if f in e["wide"]]
        extra = struct.pack("<HH", 1, e.get("extra_length", 8 * len(fields)))
        extra += b"".join(struct.pack("<Q", own[f]) for f in fields) if fields else b""
        if not fields:
            extra = b""
        extra += e.get("more_extra", b"")
        shown = {f: FULL if f in fields else own[f] for f in own}
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, e["flags"], e["method"], 0, 0, e["crc"],
                               shown["compressed"], shown["size"], len(e["name"]), len(extra), 0, 0, 0, 0,
                               shown["header"]) + e["name"] + extra
    start = len(body)
    n = len(entries) if count is None else count
    size = len(central) + size_change
    tail = b""
    if zip64:
        record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, n, n, size, start + start_change)
        tail = record + struct.pack("<IIQI", 0x07064B50, 0, start + len(central), 1)
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, FULL, FULL, len(comment))
    else:
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n & 0xFFFF, n & 0xFFFF, size, start + start_change,
                          len(comment))
    return bytes(body + central + tail + end + comment)


def names(rng):
    """A random entry name: folders, a class, letters beyond ASCII."""
    parts = [rng.choice(["p", "q/r", "com/ex", "ä", "中文", "META-INF"]) for _ in range(rng.randint(0, 2))]
    leaf = rng.choice(["A", "Bb", "Ü", "x" * rng.randint(1, 40)]) + rng.choice([".class", ".txt", "", "/"])
    return "/".join(parts + [leaf])


def contents(rng):
    """Random bytes, or text that deflates well."""
    n = rng.choice([0, 1, rng.randint(2, 300), rng.randint(300, 20000)])
    return bytes(rng.getrandbits(8) for _ in range(n)) if rng.random() < 0.5 else (b"class pool " * n)[:n]


def random_archive(rng):
    entries = []
    for _ in range(rng.randint(0, 12)):
        wide = [f for f in ("size", "compressed", "header") if rng.random() < 0.2]
        entries.append(entry(names(rng), contents(rng), rng.choice([0, 8]), wide))
    comment = b"c" * rng.choice([0, 0, rng.randint(1, 200), 65535])
    return archive(entries, comment, zip64=rng.random() < 0.25)


def end_inside_directory(entries):
    """An archive whose last directory entry's comment holds its end record, the directory's size
    counting it: the directory runs into the end record, and no entry of it is broken."""
    raw = archive(entries)
    end = raw.rindex(b"PK\x05\x06")
    start, = struct.unpack_from("<I", raw, end + 16)
    last = raw.rindex(b"PK\x01\x02", 0, end)
    central = bytearray(raw[start:end])
    struct.pack_into("<H", central, last - start + 32, 22)
    record = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central) + 22, start, 0)
    return raw[:start] + bytes(central) + record


rng = random.Random(20270105)
base = [entry("p/A.class", b"\xca\xfe\xba\xbe" * 50), entry("p/B.txt", b"text " * 80, 0), entry("q/", b"", 0)]
cases = {f"random{k:02}.zip": random_archive(rng) for k in range(60)}
whole = archive(base)
cases.update({
    "comment-65535.zip": archive(base, b"z" * 65535),
    "count-disagrees.zip": archive(base, count=7),
    "zip64-records.zip": archive(base, zip64=True),
    # Sizes and places past 32 bits read whole, and extra fields that are broken.
    "size-high-word.zip": archive([entry("Big.class", b"x" * 40, 0, ["size"], wide_size=(1 << 32) + 40)]),
    "zip64-extra-short.zip": archive([entry("A.class", b"y" * 40, 8, ["size", "compressed"], extra_length=8)]),
    "zip64-extra-missing.zip": archive([entry("A.class", b"y" * 40, 8, ["header"], extra_length=0)]),
    "extra-past-its-end.zip": archive([entry("A.class", b"y" * 40, 8,
                                             more_extra=struct.pack("<HH", 0x5455, 9) + b"\x01")]),
    # The directory moved or resized: into the end record, off its first entry.
    "directory-into-end.zip": archive(base, size_change=1),
    "end-inside-directory.zip": end_inside_directory(base),
    "directory-far-into-end.zip": archive(base, size_change=22),
    "directory-off-start.zip": archive(base, start_change=1),
    "directory-past-file.zip": archive(base, start_change=1 << 20),
    "zip64-directory-into-end.zip": archive(base, zip64=True, size_change=1),
    # Entries whose data the directory misplaces or misstates.
    "header-past-file.zip": archive([entry("A.class", b"z" * 30, 0, header_shift=1 << 24)]),
    "header-in-directory.zip": archive([entry("A.class", b"z" * 30, 0, header_shift=30 + 7 + 30)]),
    # An empty entry whose header is its own directory record: only the signature tells it.
    "empty-header-is-directory.zip": archive([entry("A.class", b"", 0, header_shift=30 + 7)]),
    "header-wide-past-file.zip": archive([entry("A.class", b"z" * 30, 0, ["header"], header_shift=1 << 33)]),
    "crc-wrong.zip": archive([entry("A.class", b"z" * 30, 8, crc=12345)]),
    "size-larger.zip": archive([entry("A.class", b"z" * 30, 0, size=31)]),
    "size-smaller.zip": archive([entry("A.class", b"z" * 30, 8, size=29)]),
    "deflate-broken.zip": archive([entry("A.class", b"z" * 30, 8, packed=b"\xff\xff\xff\xff")]),
    "method-unknown.zip": archive([entry("A.class", b"z" * 30, 99)]),
    "encrypted.zip": archive([entry("A.class", b"z" * 30, 0, flags=1)]),
    "cut-in-directory.zip": whole[:len(whole) - 30],
    "cut-in-data.zip": whole[:40],
    "not-a-zip.zip": b"PK\x03\x04" + bytes(100),
    "entry-past-directory.zip": archive(base, size_change=-1),
})

judged = {}
for name, raw in cases.items():
    open(os.path.join(out, name), "wb").write(raw)
    case = {}
    try:
        with zipfile.ZipFile(os.path.join(out, name)) as z:
            infos = z.infolist()
            case["entries"] = [[i.filename, i.file_size, i.compress_size, i.CRC, i.header_offset] for i in infos]
            case["contents"] = []
            for i in infos:
                try:
                    data = z.read(i)
                    case["contents"].append({"hex": data.hex(), "whole": len(data) == i.file_size})
                except Exception as error:  # noqa: BLE001 - every refusal of zipfile's is one
                    case["contents"].append({"refused": f"{type(error).__name__}: {error}"})
    except Exception as error:  # noqa: BLE001
        case["refused"] = f"{type(error).__name__}: {error}"
    judged[name] = case
json.dump(judged, open(os.path.join(out, "cases.json"), "w"))
