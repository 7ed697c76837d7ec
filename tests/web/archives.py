#!/usr/bin/env python3
"""Archives for the page's tests and the reader's: a stored jar, a deflated zip, entries and
archives the page can't read or must refuse (a deflate bomb, a changed byte, a wrapped count, a bad
deflate stream), and a jar of this machine with the entry to list from it.
Usage: archives.py DIR HELLO_CLASS OTHER_CLASS"""
import glob
import io
import os
import shutil
import struct
import sys
import warnings
import zipfile
import zlib

out, hello, other = sys.argv[1:4]
os.makedirs(out, exist_ok=True)
data = open(hello, "rb").read()


def path(name):
    return os.path.join(out, name)


with zipfile.ZipFile(path("stored.jar"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
    z.writestr("pkg/Hello.class", data)
    z.writestr("pkg/Tag13.class", open(other, "rb").read())
with zipfile.ZipFile(path("deflated.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a/b/Hello.class", data)
with zipfile.ZipFile(path("bzip2.jar"), "w", zipfile.ZIP_BZIP2) as z:
    z.writestr("Hello.class", data)

# An entry marked encrypted: the flag's bit 0 in its local and central headers.
with zipfile.ZipFile(path("encrypted.zip"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("Hello.class", data)
raw = bytearray(open(path("encrypted.zip"), "rb").read())
raw[6] |= 1
raw[raw.rindex(b"PK\x01\x02") + 8] |= 1
open(path("encrypted.zip"), "wb").write(raw)

# A zip64 archive: its end record preceded by a zip64 locator.
raw = bytearray(open(path("deflated.zip"), "rb").read())
end = raw.rindex(b"PK\x05\x06")
locator = b"PK\x06\x07" + bytes(16)
open(path("zip64.zip"), "wb").write(raw[:end] + locator + raw[end:])

# A zip64 archive as zipfile writes one past 65,535 entries: its end record's count full, its
# counts in the zip64 end record.
with zipfile.ZipFile(path("zip64-count.zip"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("Hello.class", data)
    for i in range(70000):
        z.writestr(zipfile.ZipInfo(f"p/E{i}"), b"")

# An entry whose directory gives its sizes and place in a zip64 extra field (0xffffffff in the
# fields of its own), written by hand: no zip tool does so below 4 GiB.
crc = zlib.crc32(data)
local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0, crc, len(data), len(data), 11, 0) + b"Hello.class"
extra = struct.pack("<HHQQQ", 1, 24, len(data), len(data), 0)
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                      11, len(extra), 0, 0, 0, 0, 0xFFFFFFFF) + b"Hello.class" + extra
start = len(local) + len(data)
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), start, 0)
open(path("zip64-entry.zip"), "wb").write(local + data + central + end)

# A broken archive: cut off in the middle.
raw = open(path("stored.jar"), "rb").read()
open(path("broken.jar"), "wb").write(raw[:len(raw) // 2])

# A deflated entry whose local header carries an extra field, as most zip tools write (UT: the
# modification time).
with zipfile.ZipFile(path("extra.jar"), "w", zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo("Hello.class", (2026, 12, 24, 12, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.extra = b"UT" + struct.pack("<HBI", 5, 1, 1798108800)
    z.writestr(info, data)

# A deflate bomb: 200 MB of zeros behind a directory (and local header) that says 726 bytes.
with zipfile.ZipFile(path("bomb.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("Bomb.class", "w") as f:
        for _ in range(200):
            f.write(bytes(1 << 20))
raw = bytearray(open(path("bomb.zip"), "rb").read())
struct.pack_into("<I", raw, 22, 726)                          # the local header's size
struct.pack_into("<I", raw, raw.rindex(b"PK\x01\x02") + 24, 726)  # the directory's
open(path("bomb.zip"), "wb").write(raw)

# A class whose directory (and local header) claims 4 GiB less 2 bytes: a claim deflate could
# never give from 400 bytes, which must cost no memory of its size.
with zipfile.ZipFile(path("claim.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Claim.class", data)
raw = bytearray(open(path("claim.zip"), "rb").read())
struct.pack_into("<I", raw, 22, 0xFFFFFFFE)
struct.pack_into("<I", raw, raw.rindex(b"PK\x01\x02") + 24, 0xFFFFFFFE)
open(path("claim.zip"), "wb").write(raw)

# A stored entry with one byte changed, its CRC-32 left: if_icmpge (a2) becomes if_icmplt (a1).
with zipfile.ZipFile(path("changed.jar"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("Hello.class", data)
raw = bytearray(open(path("changed.jar"), "rb").read())
at = raw.index(data) + data.index(bytes([0xa2, 0x00, 0x22]))
raw[at] = 0xa1
open(path("changed.jar"), "wb").write(raw)

# A deflated entry whose stream is broken, its sizes and CRC-32 those of the class.
with zipfile.ZipFile(path("bad-deflate.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Hello.class", data)
raw = bytearray(open(path("bad-deflate.zip"), "rb").read())
start = 30 + struct.unpack_from("<H", raw, 26)[0] + struct.unpack_from("<H", raw, 28)[0]
raw[start:start + 4] = b"\xff\xff\xff\xff"  # a reserved block type
open(path("bad-deflate.zip"), "wb").write(raw)

# Entries larger than the page inflates itself (a worker does): the sample with 5 MiB of zeros
# after its end, deflated, and the same stored with a byte of its padding changed.
padded = data + bytes(5 << 20)
with zipfile.ZipFile(path("apart.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Padded.class", padded)
    z.writestr(zipfile.ZipInfo("Damaged.class"), padded)
raw = bytearray(open(path("apart.zip"), "rb").read())
raw[raw.rindex(b"Damaged.class", 0, raw.rindex(b"PK\x01\x02")) + 13 + 4096] ^= 1
open(path("apart.zip"), "wb").write(raw)
open(path("padded.class"), "wb").write(padded)

# Two entries of one name with other contents, and a class file's name in capitals.
with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # zipfile warns of the duplicate name
    with zipfile.ZipFile(path("twins.jar"), "w", zipfile.ZIP_STORED) as z:
        z.writestr("A.class", data)
        z.writestr("A.class", open(other, "rb").read())
        z.writestr("Upper.CLASS", data)

# 100,000 entries, as old tools write them: no zip64 records, the end record's count wrapped.
with zipfile.ZipFile(path("wrapped.zip"), "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        z.writestr(zipfile.ZipInfo(f"p/C{i}.class"), b"")
raw = open(path("wrapped.zip"), "rb").read()
directory = raw.index(b"PK\x01\x02")
size = raw.index(b"PK\x06\x06") - directory  # up to the zip64 end record, which old tools lack
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 100000 & 0xFFFF, 100000 & 0xFFFF, size, directory, 0)
open(path("wrapped.zip"), "wb").write(raw[:directory + size] + end)

# Archives with nothing to list: empty, a manifest alone, nested jars alone.
with zipfile.ZipFile(path("empty.zip"), "w"):
    pass
with zipfile.ZipFile(path("manifest.jar"), "w") as z:
    z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
with zipfile.ZipFile(path("nested.jar"), "w") as z:
    z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
    z.writestr("BOOT-INF/lib/inner.jar", open(path("stored.jar"), "rb").read())

# Folders alone, and folders with one text file.
with zipfile.ZipFile(path("folders.zip"), "w") as z:
    z.writestr("docs/", "")
    z.writestr("docs/img/", "")
with zipfile.ZipFile(path("text.zip"), "w") as z:
    z.writestr("docs/", "")
    z.writestr("docs/img/", "")
    z.writestr("docs/readme.txt", "read me\n")

# An entry 12,000 folders deep, and one whose name holds a right-to-left override.
with zipfile.ZipFile(path("deep.zip"), "w") as z:
    z.writestr("/".join(["d"] * 12000) + "/Deep.class", data)
    z.writestr("evil\u202egnp.class", data)

# A jar of this machine: the JDK's own, or one of Debian's Java folder, and a class file in it.
java_home = os.path.dirname(os.path.dirname(os.path.realpath(
    next(p for p in (os.path.join(d, "javap") for d in os.environ["PATH"].split(os.pathsep))
         if os.path.exists(p)))))
jars = sorted(glob.glob(os.path.join(java_home, "lib", "*.jar")) + glob.glob("/usr/share/java/*.jar"))
for jar in jars:
    with zipfile.ZipFile(jar) as z:
        classes = [i for i in z.infolist() if i.filename.endswith(".class")]
        if classes:
            entry = classes[0]
            open(path("machine.jar"), "wb").write(open(jar, "rb").read())
            open(path("machine.class"), "wb").write(z.read(entry))
            open(path("machine.entry"), "w").write(entry.filename)
            open(path("machine.source"), "w").write(jar)
            break
else:
    sys.exit("no jar with a class file on this machine")

# Two versions of a jar to compare by entry: a class changed, one the same, one removed, one added,
# and a text changed.
pairs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "java", "pairs")


def pair_class(name, version, cls):
    return open(os.path.join(pairs, name, version, cls + ".class"), "rb").read()


with zipfile.ZipFile(path("old.jar"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
    z.writestr("p/Counter.class", pair_class("inserted", "old", "Counter"))
    z.writestr("p/Greeter.class", pair_class("method_added", "old", "Greeter"))
    z.writestr("p/Point.class", pair_class("field_removed", "old", "Point"))
with zipfile.ZipFile(path("new.jar"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nCreated-By: a test\n")
    z.writestr("p/Counter.class", pair_class("inserted", "new", "Counter"))
    z.writestr("p/Greeter.class", pair_class("method_added", "old", "Greeter"))
    z.writestr("p/Limits.class", pair_class("constant_changed", "new", "Limits"))


def crc_forged(prefix, target):
    """prefix and four bytes after it chosen so that the whole has the CRC-32 target: the CRC of
    a message of one length is affine in its bits, so the four bytes solve 32 equations."""
    base = zlib.crc32(prefix + bytes(4))
    columns = [zlib.crc32(prefix + (1 << bit).to_bytes(4, "little")) ^ base for bit in range(32)]
    rows = [(columns[bit], 1 << bit) for bit in range(32)]
    want, chosen = target ^ base, 0
    for bit in range(32):  # elimination over GF(2), column by column of the result
        pivot = next((k for k in range(bit, 32) if rows[k][0] >> bit & 1), None)
        if pivot is None:
            continue
        rows[bit], rows[pivot] = rows[pivot], rows[bit]
        for k in range(32):
            if k != bit and rows[k][0] >> bit & 1:
                rows[k] = (rows[k][0] ^ rows[bit][0], rows[k][1] ^ rows[bit][1])
    for bit in range(32):
        if want >> bit & 1:
            chosen ^= rows[bit][1]
    whole = prefix + chosen.to_bytes(4, "little")
    assert zlib.crc32(whole) == target
    return whole


# Jars whose p/data.bin has one size and one CRC-32 in each directory but other bytes: in
# crc-lying.jar the bytes end in four chosen to give the CRC-32, in crc-forged.jar the CRC-32 does
# not hold for them. Each holds the folder p/, and crc-lying.jar the folder q/ too.
first = crc_forged(b"the first version of the data", 0x5EED1234)
second = crc_forged(b"the other version of the data", 0x5EED1234)
for name, data_bin, folders in (("crc-old.jar", first, ["p/"]), ("crc-lying.jar", second, ["p/", "q/"]),
                                ("crc-forged.jar", first[:4] + b"X" + first[5:], ["p/"])):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_STORED) as z:
        for folder in folders:
            z.writestr(folder, b"")
        z.writestr("p/Counter.class", pair_class("inserted", "old", "Counter"))
        z.writestr("p/data.bin", data_bin)
raw = bytearray(open(path("crc-forged.jar"), "rb").read())
# The forged jar's entry states the first version's CRC-32, in its local and central headers.
for signature, offset in ((b"PK\x03\x04", 14), (b"PK\x01\x02", 16)):
    at = 0
    while (at := raw.find(signature, at)) >= 0:
        name_length = struct.unpack_from("<H", raw, at + (26 if signature == b"PK\x03\x04" else 28))[0]
        name_at = at + (30 if signature == b"PK\x03\x04" else 46)
        if raw[name_at:name_at + name_length] == b"p/data.bin":
            struct.pack_into("<I", raw, at + offset, 0x5EED1234)
        at += 4
open(path("crc-forged.jar"), "wb").write(bytes(raw))
# Two jars of 10,000 entries each, a tenth of them changed.
for name, changed in (("many-old.jar", b"\x00"), ("many-new.jar", b"\x01")):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_STORED) as z:
        for k in range(10000):
            z.writestr("m/C%05d.class" % k, data + (changed if k % 10 == 0 else b""))

# An archive to search: a string in three classes, a method used from four places, a class named
# from two, an entry cut short (it stops at an error) and one whose CRC-32 is wrong (refused).
search = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "java", "search", "p")
with zipfile.ZipFile(path("search.jar"), "w", zipfile.ZIP_STORED) as z:
    for name in ("A", "B", "C", "Mark", "Util"):
        z.writestr("p/%s.class" % name, open(os.path.join(search, name + ".class"), "rb").read())
    z.writestr("p/Cut.class", open(os.path.join(search, "A.class"), "rb").read()[:150])
    z.writestr("p/Broken.class", data)
raw = bytearray(open(path("search.jar"), "rb").read())
at = raw.find(b"p/Broken.class") + len("p/Broken.class")
raw[at + 10] ^= 0xFF  # a byte of the entry's data, after its local header
open(path("search.jar"), "wb").write(bytes(raw))
# The same two archives deep: a jar holding a jar that holds it.
with zipfile.ZipFile(path("mid.jar"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("lib/search.jar", bytes(raw))
with zipfile.ZipFile(path("deep-nested.jar"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("lib/mid.jar", open(path("mid.jar"), "rb").read())

# The JDK's java.base classes as a jar, where this machine's JDK has its jmods (a jmod is a zip
# after a 4-byte header): some 6,000 classes of a later layout, to index.
javac = shutil.which("javac")
jmod = os.path.join(os.path.dirname(os.path.realpath(javac)), "..", "jmods", "java.base.jmod") if javac else ""
if os.path.exists(jmod):
    with zipfile.ZipFile(io.BytesIO(open(jmod, "rb").read()[4:])) as z, \
            zipfile.ZipFile(path("java.base.jar"), "w", zipfile.ZIP_DEFLATED) as jar:
        for name in z.namelist():
            if name.startswith("classes/") and name.endswith(".class"):
                jar.writestr(name[len("classes/"):], z.read(name))
