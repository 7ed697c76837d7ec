#!/usr/bin/env python3
"""Makes the release files of one build: the Debian package and the plain archive of a Linux
build, the ZIP of a Windows build, the page's ZIP of a WebAssembly build. Every file is the same
whoever builds it: members in name order, modes 0755 or 0644, owner root, every time stamp
SOURCE_DATE_EPOCH (in UTC), nothing of the builder's umask, user, locale or time zone.

Usage: release.py BUILD_DIR DIST_DIR
"""
import gzip
import hashlib
import io
import json
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_ARCH = {"x86_64": "amd64", "aarch64": "arm64", "sparc64": "sparc64"}
CRLF_NAMES = ("LICENSE", "README.md", "klasdump.txt")  # what Windows users open in an editor
DESCRIPTION = """klasdump reads one Java class file of the early class-file layout
and writes an annotated hexadecimal listing of it: every item of the
file on a line of its own, with its file offset, the raw bytes read for
it, the indices of every table that encloses it, a label and the decoded
value. At the first fault it meets it stops with a numbered error
report; the listing up to that point stays."""


def epoch():
    return int(os.environ.get("SOURCE_DATE_EPOCH", "0"))


def install(build, prefix, component=None):
    command = ["cmake", "--install", build, "--prefix", prefix]
    if component:
        command += ["--component", component]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def members(root):
    """(relative path, full path) of every folder and file under root, in name order."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            found.append((os.path.relpath(full, root).replace(os.sep, "/"), full))
    return sorted(found)


def mode_of(full):
    """0755 for folders and programs, 0644 for every other file."""
    st = os.lstat(full)
    return 0o755 if stat.S_ISDIR(st.st_mode) or st.st_mode & 0o100 else 0o644


def normalise(root):
    """The modes of mode_of and the time SOURCE_DATE_EPOCH, on everything under root."""
    for _, full in members(root) + [("", root)]:
        os.chmod(full, mode_of(full))
        os.utime(full, (epoch(), epoch()))


def strip(info, programs):
    for program in programs:
        subprocess.run([info["strip"], "--strip-all", "--remove-section=.comment", program],
                       check=True)


def content(full, crlf):
    with open(full, "rb") as f:
        data = f.read()
    if crlf and os.path.basename(full) in CRLF_NAMES:
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return data


def write_zip(out, top, root, crlf=False):
    stamp = time.gmtime(max(epoch(), 315532800))[:6]  # ZIP times start in 1980
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        entries = [("", root)] + members(root)
        for name, full in entries:
            folder = os.path.isdir(full)
            info = zipfile.ZipInfo(f"{top}/{name}".rstrip("/") + ("/" if folder else ""), stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            kind = stat.S_IFDIR if folder else stat.S_IFREG
            info.external_attr = (kind | mode_of(full)) << 16 | (0x10 if folder else 0)
            info.compress_type = zipfile.ZIP_STORED if folder else zipfile.ZIP_DEFLATED
            z.writestr(info, b"" if folder else content(full, crlf))


def write_tar_gz(out, top, root):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, full in [("", root)] + members(root):
            info = tarfile.TarInfo(f"{top}/{name}".rstrip("/"))
            info.mtime = epoch()
            info.mode = mode_of(full)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if os.path.isdir(full):
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                data = content(full, False)
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    with open(out, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0,
                                             compresslevel=9) as z:
        z.write(raw.getvalue())


def package_of(path):
    """Debian's source package and version of the binary package that holds path."""
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
    if owner.returncode != 0:
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True, check=True)
    package = owner.stdout.split(":")[0].split(",")[0].strip()
    return subprocess.run(["dpkg-query", "-W", "-f", "${source:Package} (= ${source:Version})",
                           package], capture_output=True, text=True, check=True).stdout


def built_using(info):
    """The C and C++ libraries that a static program holds, as Debian's Built-Using names them."""
    sources = []
    for library in ("libc.a", "libstdc++.a"):
        path = subprocess.run([info["compiler"], f"-print-file-name={library}"],
                              capture_output=True, text=True, check=True).stdout.strip()
        source = package_of(path)
        if source not in sources:
            sources.append(source)
    return ", ".join(sources)


def write_deb(info, build, out):
    stage = tempfile.mkdtemp(prefix="klasdump-deb-")
    try:
        install(build, os.path.join(stage, "usr"), "deb")
        strip(info, [os.path.join(stage, "usr", "bin", "klasdump")])
        size = sum((os.path.getsize(full) + 1023) // 1024 for _, full in members(stage)
                   if os.path.isfile(full))
        fields = [
            ("Package", "klasdump"),
            ("Version", info["version"]),
            ("Architecture", DEBIAN_ARCH[info["processor"]]),
            ("Maintainer", "klasdump developers <klasdump@example.org>"),
            ("Installed-Size", str(size)),
        ]
        if info["static"] == "ON":
            fields.append(("Built-Using", built_using(info)))
        else:
            fields.append(("Depends", "libc6, libstdc++6, libgcc-s1"))
        fields += [("Section", "devel"), ("Priority", "optional")]
        description = "\n".join(" " + (line or ".") for line in DESCRIPTION.split("\n"))
        control = "".join(f"{k}: {v}\n" for k, v in fields)
        control += f"Description: {info['summary']}\n{description}\n"
        sums = "".join(f"{hashlib.md5(open(full, 'rb').read()).hexdigest()}  {name}\n"
                       for name, full in members(stage) if os.path.isfile(full))
        debian = os.path.join(stage, "DEBIAN")
        os.mkdir(debian)
        for name, text in (("control", control), ("md5sums", sums)):
            with open(os.path.join(debian, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        normalise(stage)
        subprocess.run(["dpkg-deb", "--root-owner-group", "--threads-max=1", "-Zxz", "--build",
                        stage, out], check=True, stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(stage)


def main():
    build, dist = sys.argv[1], sys.argv[2]
    with open(os.path.join(build, "packaging", "release.json"), encoding="utf-8") as f:
        info = json.load(f)
    version = info["version"]
    stage = tempfile.mkdtemp(prefix="klasdump-release-")
    try:
        install(build, stage)
        if info["emscripten"] in ("1", "ON", "TRUE"):
            write_zip(os.path.join(dist, f"klasdump-{version}-web.zip"), f"klasdump-{version}-web",
                      stage)
        elif info["system"] == "Windows":
            system = "win64" if info["pointer_size"] == "8" else "win32"
            strip(info, [os.path.join(stage, "klasdump.exe")])
            write_zip(os.path.join(dist, f"klasdump-{version}-{system}.zip"),
                      f"klasdump-{version}-{system}", stage, crlf=True)
        else:
            write_deb(info, build, os.path.join(dist, f"klasdump_{version}_"
                                                      f"{DEBIAN_ARCH[info['processor']]}.deb"))
            # The plain archive: the program and its manual page, the licence and README on top.
            docs = os.path.join(stage, "share", "doc", "klasdump")
            for name in ("LICENSE", "README.md"):
                shutil.move(os.path.join(docs, name), os.path.join(stage, name))
            shutil.rmtree(os.path.join(stage, "share", "doc"))
            strip(info, [os.path.join(stage, "bin", "klasdump")])
            write_tar_gz(os.path.join(dist, f"klasdump-{version}-{info['processor']}-linux.tar.gz"),
                         f"klasdump-{version}", stage)
    finally:
        shutil.rmtree(stage)


if __name__ == "__main__":
    main()
