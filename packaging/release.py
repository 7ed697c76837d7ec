#!/usr/bin/env python3
"""Makes the release files of one build: the Debian package and the plain archive of a Linux
build, the ZIP of a Windows build, the page's ZIP of a WebAssembly build. Every file is the same
whoever builds it: members in name order, modes 0755 or 0644, owner root, every time stamp
SOURCE_DATE_EPOCH (in UTC), nothing of the builder's umask, user, locale or time zone.

Usage: release.py BUILD_DIR DIST_DIR
"""
import calendar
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
import re
import tempfile
import textwrap
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_ARCH = {"x86_64": "amd64", "aarch64": "arm64", "sparc64": "sparc64"}
# What Windows users open in an editor or a browser.
CRLF_NAMES = ("LICENSE", "README.md", "README.txt", "THIRD-PARTY-NOTICES.txt", "klasdump.txt",
              "klasdump.html", "CHANGELOG.md", "SECURITY.md")
NOTICES = "THIRD-PARTY-NOTICES.txt"
DEBIAN_REVISION = "1"  # the package's revision of each release: version 1.1.0 is 1.1.0-1
# Where Debian keeps the licence texts that copyright files name; the notices carry each text named.
COMMON_LICENSES = "/usr/share/common-licenses/"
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


def query(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", field, package], capture_output=True,
                          text=True, check=True).stdout.strip()


def owner_of(path):
    """The binary package that holds path."""
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
    if owner.returncode != 0:
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True, check=True)
    return owner.stdout.split(":")[0].split(",")[0].strip()


# The components a program can hold, by the Debian source package they are built from (a cross or
# mingw toolchain package names that source in its Built-Using): what they are, their licence, and
# what the licence asks of a program that contains them.
COMPONENTS = [
    (r"glibc", "GNU C Library", "LGPL-2.1-or-later",
     "The program is linked statically with it. To link klasdump with a modified copy of the\n"
     "library, take the source archive klasdump-{version}.tar.gz of this release, which builds\n"
     "the program's object files (make run), and link them with that library\n"
     "(cmake -DCMAKE_EXE_LINKER_FLAGS=-L<folder of the modified libc.a>)."),
    (r"gcc-\d+", "GCC runtime libraries",
     "GPL-3.0-or-later WITH GCC-exception-3.1", ""),
    (r"mingw-w64", "mingw-w64 runtime (start-up code, libmingwex, import libraries)",
     "ZPL-2.1, MIT and public domain, as its copyright notice below says",
     "Its licence asks that its notice be given with every binary redistribution: it is below."),
    (r"emscripten", "Emscripten's system libraries (musl libc, libc++, libc++abi, compiler-rt)",
     "MIT and University of Illinois/NCSA; libc++ and compiler-rt also Apache-2.0 WITH "
     "LLVM-exception", ""),
]


def component_of(source):
    for pattern, name, licence, asks in COMPONENTS:
        if re.fullmatch(pattern, source):
            return pattern, name, licence, asks
    return None


def source_of(path):
    """(source package, version, copyright file) of the library at path: the source it was built
    from, which a cross or mingw toolchain package names in its Built-Using."""
    package = owner_of(path)
    own_source = query(package, "${source:Package}")
    source, version = own_source, query(package, "${source:Version}")
    if component_of(source) is None:
        for entry in query(package, "${Built-Using}").split(","):
            m = re.fullmatch(r"\s*(\S+) \(= (\S+)\)\s*", entry)
            if m and component_of(m.group(1)) and (
                    "libc" not in os.path.basename(path) or m.group(1) == "glibc"):
                source, version = m.group(1), m.group(2)
                break
    copyright = f"/usr/share/doc/{package}/copyright"
    if not os.path.exists(copyright):
        # A package whose documents another package of its source carries (mingw-w64-common).
        names = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${source:Package}\n"],
                               capture_output=True, text=True, check=True).stdout.split("\n")
        for line in sorted(names):
            words = line.split()
            if len(words) == 2 and words[1] == own_source and \
                    os.path.exists(f"/usr/share/doc/{words[0]}/copyright"):
                copyright = f"/usr/share/doc/{words[0]}/copyright"
                break
    return source, version, copyright


def linked_archives(info):
    """The library archives that the link map says the program holds, in name order."""
    with open(os.path.join(info["binary"], "klasdump.map"), encoding="utf-8",
              errors="replace") as f:
        text = f.read()
    found = set()
    for m in re.finditer(r"^(/\S+?\.a)\(", text, re.MULTILINE):
        found.add(os.path.realpath(m.group(1)))
    return sorted(found)


def contents(info):
    """What the release's program holds from elsewhere: [(source, version, copyright file)]."""
    if info["emscripten"] in ("1", "ON", "TRUE"):
        package = owner_of(shutil.which("emcc") or "/usr/bin/emcc")
        return [("emscripten", query(package, "${source:Version}"),
                 f"/usr/share/doc/{package}/copyright", [])]
    held, archives = [], {}
    for archive in linked_archives(info):
        if archive.startswith(info["binary"]) or archive.startswith(info["source"]):
            continue  # the program's own library
        entry = source_of(archive)
        if entry not in held:
            held.append(entry)
        archives.setdefault(entry, []).append(os.path.basename(archive))
    return [entry + (archives[entry],) for entry in held]


def notices(info, where):
    """The third-party notice file: each component the program holds, its licence, exact version
    and source, then the copyright and licence texts that its Debian package carries."""
    version = info["version"]
    held = contents(info)
    lines = [f"Third-party components in klasdump {version} ({where})", "",
             "klasdump itself is under the MIT licence (LICENSE). The program contains parts of the",
             "following, as the toolchain that built it linked them; each version is the one it was",
             "built with. Each source is the Debian source package of that name and version",
             "(apt-get source NAME=VERSION on Debian, or Debian's snapshot archive).", ""]
    texts = []
    for source, source_version, copyright, linked in held:
        known = component_of(source)
        name, licence, asks = (known[1], known[2], known[3]) if known else (source, "see below", "")
        lines += [f"{name}", f"  Version: {source} {source_version}", f"  Licence: {licence}",
                  f"  Source: Debian source package {source}, version {source_version}"]
        if linked:
            lines += textwrap.wrap("Linked from: " + ", ".join(linked), 94,
                                   initial_indent="  ", subsequent_indent="    ")
        lines += ["  " + line for line in asks.format(version=version).split("\n") if line]
        lines.append("")
        if copyright not in [t[1] for t in texts]:
            texts.append((f"{source} {source_version}", copyright))
    named = []
    for title, copyright in texts:
        lines += ["=" * 78, f"{title}: copyright and licence ({os.path.basename(os.path.dirname(copyright))})",
                  "=" * 78]
        with open(copyright, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if title.startswith("emscripten "):
            text = page_parts(text)
        lines += text.rstrip("\n").split("\n")
        lines.append("")
        for name in licences_named(text):
            if name not in named:
                named.append(name)
    # The licence texts the copyright files name by Debian's path, each whole, once.
    for name in named:
        lines += ["=" * 78, f"Licence text: {name} (the text {COMMON_LICENSES}{name} holds)", "=" * 78]
        with open(COMMON_LICENSES + name, encoding="utf-8", errors="replace") as f:
            lines += f.read().rstrip("\n").split("\n")
        lines.append("")
    return "\n".join(lines) + "\n", held


def licences_named(text):
    """The licence texts a copyright file names by their path under COMMON_LICENSES, each by the
    name of the file that holds it (GPL is GPL-3), in the order first named."""
    names = []
    for m in re.finditer(re.escape(COMMON_LICENSES) + r"([A-Za-z0-9.+-]+)", text):
        path = os.path.realpath(COMMON_LICENSES + m.group(1).rstrip("."))
        name = os.path.basename(path)
        if os.path.isfile(path) and name not in names:
            names.append(name)
    return names


def page_parts(text):
    """Of Emscripten's copyright file (in Debian's machine-readable format), what the page holds:
    the header, the paragraphs of its own files and of the system libraries it links (system/lib/,
    the JavaScript library in src/), and the licences those name; not its tests or tools."""
    paragraphs = text.strip("\n").split("\n\n")
    kept = [paragraphs[0]]
    wanted = set()

    def field(paragraph, name):
        m = re.search(rf"^{name}:(.*(?:\n[ \t].*)*)", paragraph, re.MULTILINE)
        return m.group(1) if m else None

    for paragraph in paragraphs[1:]:
        files = field(paragraph, "Files")
        if files is None:
            continue
        patterns = files.split()
        if any(p == "*" or p.startswith("system/lib/") or p.startswith("src/") for p in patterns):
            kept.append(paragraph)
            licence = (field(paragraph, "License") or "").split("\n")[0]
            wanted.update(re.split(r"\s+(?:or|and|with)\s+|[\s,()]+", licence.strip()))
    for paragraph in paragraphs[1:]:
        licence = field(paragraph, "License")
        if field(paragraph, "Files") is None and licence is not None and licence.split("\n")[0].strip() in wanted:
            kept.append(paragraph)
    return "\n\n".join(kept) + "\n"


def built_using(held):
    """The sources of the libraries that a static program holds, as Debian's Built-Using names
    them."""
    return ", ".join(f"{source} (= {version})" for source, version, _, _ in held)


def maintainer(info):
    """The .deb's Maintainer: the publisher, or a plain word that the builder must set it."""
    if info["publisher"] and info["contact"]:
        return f"{info['publisher']} <{info['contact']}>"
    return "unset: set KLASDUMP_PUBLISHER and KLASDUMP_CONTACT <unset@publisher.invalid>"


WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


# What Debian's packaging changed in each release, beside the upstream changes that
# changelog.gz holds.
DEBIAN_CHANGES = {
    "1.0.0": ["Initial release."],
    "1.1.0": ["New upstream release.", "Debian revision 1: both changelogs, the third-party notices and the "
              "security policy in the package's documentation; Built-Using names the sources the static "
              "program holds."],
    "1.2.0": ["New upstream release.", "The copyright file gives the program one paragraph of the source "
              "tree's paths, whose License names every licence the static program carries."],
}


def debian_version(info):
    """The package's version: the upstream one, a development version sorting before its release
    (1.2.0-dev+COMMIT as 1.2.0~dev+COMMIT), and the Debian revision."""
    return info["version"].replace("-dev+", "~dev+") + "-" + DEBIAN_REVISION


def noon(day):
    """A release's time in Debian's changelog: noon, UTC, of its day."""
    return calendar.timegm(time.strptime(day + " 12", "%Y-%m-%d %H"))


def debian_entry(version, items, epoch, info):
    """One entry of Debian's changelog, made at epoch."""
    lines = [f"klasdump ({version}) unstable; urgency=medium", ""]
    for item in items:
        wrapped = textwrap.wrap(item, 72)
        lines += ["  * " + wrapped[0]] + ["    " + w for w in wrapped[1:]]
    t = time.gmtime(epoch)
    stamp = (f"{WEEKDAYS[t.tm_wday]}, {t.tm_mday:02d} {MONTHS[t.tm_mon - 1]} {t.tm_year} "
             f"{t.tm_hour:02d}:{t.tm_min:02d}:{t.tm_sec:02d} +0000")  # English names whatever the locale
    return "\n".join(lines + ["", f" -- {maintainer(info)}  {stamp}"]) + "\n"


def debian_changelog(info):
    """Debian's changelog: an entry for each release of CHANGELOG.md saying what Debian's packaging
    changed (the upstream changes are in changelog.gz), and one for a development version, dated
    by its commit and never before the release it follows."""
    with open(os.path.join(info["source"], "CHANGELOG.md"), encoding="utf-8") as f:
        text = f.read()
    releases = re.findall(r"^## (\d+\.\d+\.\d+) - (\d{4}-\d\d-\d\d)$", text, re.MULTILINE)
    entries = []
    if "-dev+" in info["version"]:
        number, commit = info["version"].split("-dev+")
        made = int(os.environ.get("SOURCE_DATE_EPOCH") or noon(info["date"]))
        if releases:
            made = max(made, noon(releases[0][1]) + 1)
        entries.append(debian_entry(debian_version(info), [f"Development version of {number}, from commit {commit}."],
                                    made, info))
    for release, day in releases:
        items = DEBIAN_CHANGES.get(release, ["New upstream release."])
        entries.append(debian_entry(f"{release}-{DEBIAN_REVISION}", items, noon(day), info))
    return "\n".join(entries)


def dpkg_deb_threads():
    """--threads-max=1 where dpkg-deb has it (dpkg 1.21.9 and later): one thread compresses the
    same bytes on any machine."""
    usage = subprocess.run(["dpkg-deb", "--help"], capture_output=True, text=True).stdout
    return ["--threads-max=1"] if "--threads-max" in usage else []


def write_gz(path, text):
    """text gzipped as Debian asks: at the most compression, with no name or time stamp."""
    with open(path, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
        z.write(text.encode("utf-8"))


def debian_copyright(info, held):
    """The package's copyright file: one paragraph for the program over the source tree, whose
    License names the sources' licence and that of each part of another source the static program
    carries (as the notices name them), then each licence's text or Debian's copy of it."""
    header = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
              "Upstream-Name: klasdump"]
    if info["publisher"] and info["contact"]:
        header.append(f"Upstream-Contact: {info['publisher']} <{info['contact']}>")
    if info["homepage"]:
        header.append(f"Source: {info['homepage']}")
    with open(os.path.join(HERE, "deb", "copyright"), encoding="utf-8") as f:
        own = f.read().strip("\n").split("\n\n")  # the program's paragraph and its licence's
    files, copyright, licence = own[0].split("\n")
    parts = sorted({s.split("-")[0] for s, _, _, _ in held})
    holders, carried = [copyright], []
    for source, version, _, linked in held:
        known = component_of(source)
        name = known[1] if known else source
        holders.append(f" the authors of {name} (Debian source package {source} {version})")
        carried.append(f"{name} (linked from {', '.join(linked)})")
    licences = [licence.removeprefix("License: ")] + [DEBIAN_LICENCES.get(p, p) for p in parts]
    program = [files, "\n".join(holders), "License: " + " and ".join(licences)]
    if carried:
        program.append(textwrap.fill(
            "Comment: The sources are under the Expat licence. The program is linked statically, so "
            "usr/bin/klasdump also holds parts of " + " and ".join(carried) + ", whose versions and "
            "full notices are in THIRD-PARTY-NOTICES.txt.gz beside this file.", 79, subsequent_indent=" "))
    paragraphs = ["\n".join(header), "\n".join(program)] + own[1:]
    paragraphs += [DEBIAN_LICENCE_TEXTS[p] for p in parts if p in DEBIAN_LICENCE_TEXTS]
    return "\n\n".join(paragraphs) + "\n"


# The licences of the parts a Debian package of the program carries, as its copyright file names
# them, and their stand-alone paragraphs pointing at Debian's texts.
DEBIAN_LICENCES = {"glibc": "LGPL-2.1+", "gcc": "GPL-3+ with GCC-exception-3.1"}
DEBIAN_LICENCE_TEXTS = {
    "glibc": "License: LGPL-2.1+\n On Debian systems, the full text of the GNU Lesser General Public License\n"
             " version 2.1 can be found in /usr/share/common-licenses/LGPL-2.1.",
    "gcc": "License: GPL-3+ with GCC-exception-3.1\n The GCC runtime libraries are under the GNU General Public"
           " License\n version 3 or later, with the GCC Runtime Library Exception 3.1, which allows\n programs"
           " compiled with GCC to carry them under terms of their own. On Debian\n systems, the full text of the"
           " GNU General Public License version 3 can be\n found in /usr/share/common-licenses/GPL-3.",
}


def write_deb(info, build, out, held, notices_text):
    stage = tempfile.mkdtemp(prefix="klasdump-deb-")
    try:
        install(build, os.path.join(stage, "usr"), "deb")
        strip(info, [os.path.join(stage, "usr", "bin", "klasdump")])
        doc = os.path.join(stage, "usr", "share", "doc", "klasdump")
        # A package with a Debian revision: Debian's changelog, and the upstream one beside it.
        write_gz(os.path.join(doc, "changelog.Debian.gz"), debian_changelog(info))
        with open(os.path.join(info["source"], "CHANGELOG.md"), encoding="utf-8") as f:
            write_gz(os.path.join(doc, "changelog.gz"), f.read())
        write_gz(os.path.join(doc, NOTICES + ".gz"), notices_text)
        with open(os.path.join(doc, "copyright"), "w", encoding="utf-8", newline="\n") as f:
            f.write(debian_copyright(info, held))
        size = sum((os.path.getsize(full) + 1023) // 1024 for _, full in members(stage)
                   if os.path.isfile(full))
        fields = [
            ("Package", "klasdump"),
            ("Version", debian_version(info)),
            ("Architecture", DEBIAN_ARCH[info["processor"]]),
            ("Maintainer", maintainer(info)),
            ("Installed-Size", str(size)),
        ]
        if info["static"] == "ON":
            fields.append(("Built-Using", built_using(held)))
        else:
            fields.append(("Depends", "libc6, libstdc++6, libgcc-s1"))
        fields += [("Section", "devel"), ("Priority", "optional")]
        if info["homepage"]:
            fields.append(("Homepage", info["homepage"]))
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
        subprocess.run(["dpkg-deb", "--root-owner-group"] + dpkg_deb_threads() +
                       ["-Zxz", "--build", stage, out], check=True, stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(stage)


def write_notices(info, folder, where):
    """The notice file beside LICENSE; what the program holds (for Built-Using), and the text."""
    text, held = notices(info, where)
    with open(os.path.join(folder, NOTICES), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return held, text


def main():
    build, dist = sys.argv[1], sys.argv[2]
    with open(os.path.join(build, "packaging", "release.json"), encoding="utf-8") as f:
        info = json.load(f)
    version = info["version"]
    stage = tempfile.mkdtemp(prefix="klasdump-release-")
    try:
        install(build, stage)
        if info["emscripten"] in ("1", "ON", "TRUE"):
            write_notices(info, stage, "the page")
            write_zip(os.path.join(dist, f"klasdump-{version}-web.zip"), f"klasdump-{version}-web",
                      stage)
        elif info["system"] == "Windows":
            system = "win64" if info["pointer_size"] == "8" else "win32"
            write_notices(info, stage, f"{system} Windows program")
            strip(info, [os.path.join(stage, "klasdump.exe")])
            write_zip(os.path.join(dist, f"klasdump-{version}-{system}.zip"),
                      f"klasdump-{version}-{system}", stage, crlf=True)
        else:
            held, text = write_notices(info, stage, f"{info['processor']} Linux program")
            write_deb(info, build, os.path.join(dist, f"klasdump_{debian_version(info)}_"
                                                      f"{DEBIAN_ARCH[info['processor']]}.deb"), held, text)
            # The plain archive: the program and its manual page; the licence, notices, README and
            # sample on top.
            docs = os.path.join(stage, "share", "doc", "klasdump")
            for name in ("LICENSE", "README.md", "CHANGELOG.md", "SECURITY.md", "examples"):
                shutil.move(os.path.join(docs, name), os.path.join(stage, name))
            shutil.rmtree(os.path.join(stage, "share", "doc"))
            strip(info, [os.path.join(stage, "bin", "klasdump")])
            name = f"klasdump-{version}-{info['processor']}-linux"
            write_tar_gz(os.path.join(dist, f"{name}.tar.gz"), name, stage)
    finally:
        shutil.rmtree(stage)


if __name__ == "__main__":
    main()
