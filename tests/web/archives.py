#!/usr/bin/env python3
"""Archives for the page's tests: a stored jar, a deflated zip, entries and archives the page can't
read, and a jar of this machine with the entry to list from it.
Usage: archives.py DIR HELLO_CLASS OTHER_CLASS"""
import glob
import os
import sys
import zipfile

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

# A broken archive: cut off in the middle.
raw = open(path("stored.jar"), "rb").read()
open(path("broken.jar"), "wb").write(raw[:len(raw) // 2])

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
