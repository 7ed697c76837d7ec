#!/usr/bin/env python3
"""Golden-case runner: builds each case's input, runs klasdump, compares listing, stdout, exit.

A case file holds, one section after another:
    # comments
    args: in.class out.lst        words passed to klasdump, run in a fresh folder; $DIR is that
                                  folder as an absolute path in the system's own spelling
    command line: in.class "o""p" Windows: the program's command line exactly as written (run
                                  from a batch file), in place of args
    only: Windows                 the case applies on those systems alone (CMake's system names)
    user: unprivileged            run as a user without root's rights (setpriv, when run as root)
    setup: symlink NAME TARGET    also hardlink NAME TARGET, mkdir NAME, move in.class NAME,
                                  touch NAME (an empty file), fill NAME COUNT (COUNT bytes x),
                                  chmod NAME OCTAL, fifo NAME [HEX ...] (a named pipe that
                                  carries the input; given offsets, in pieces that end there,
                                  each written once the program has read the pipe empty, so that
                                  its reads end there), stdout FILE [append|readwrite] (stdout
                                  opened on FILE, emptied unless appended to or opened
                                  read-write), stderr FILE [append|readwrite] (likewise), stderr
                                  stdout (stderr on stdout's file, as 2>&1), copy NAME FILE,
                                  overlay LOWER MERGED (in.class moved into LOWER, the program
                                  run where an overlay mount of LOWER is at MERGED), sealed NAME
                                  COUNT (NAME a link to a memory file of COUNT bytes x that can't
                                  be shrunk), closed stdin|stdout (the descriptor closed), tty
                                  stdout (stdout a terminal; its text is stdout), patch NAME
                                  OFFSET HEX (bytes written over NAME's at OFFSET), limit files N
                                  (at most N descriptors open), limit data N (at most N KiB of
                                  data and heap), loop NAME ALT (in.class attached
                                  to a loop device, NAME and ALT two nodes of it), device NAME
                                  (a node of a loop device over 64 KiB of zeros of its own); any
                                  number, in order; names may be UTF-8
    mode: out.lst 644             the file's permission bits, the program run under umask 022
    input:                        annotated hex written to in.class, indented lines:
      cafebabe 0003 002d   # hex bytes, "ASCII text", XX*N for N bytes XX
    class: java/Hello.class       instead of input: a real class file (path beside the cases)
    listing: out.lst              the expected content of that file, as | lines
    |...                          (or "listing: out.lst absent": the file must not exist)
    stdout:
    |...
    stderr:                       (if any: else stderr must stay empty)
    |...
    exit: 0
    row: NAME                     a table: each row is a case of the lines before the first row and
                                  its own (args, setup, only, input, expectations), named NAME; an
                                  expectation of the row's own replaces the common one
Input words: @header (magic, minor 3, major 45), @no_body (flags, this and super class, and no
interfaces, fields, methods or attributes).
Expected text is lines joined by newlines; bytes outside printable ASCII are written \\xNN.
With --update the listing, stdout and exit sections are rewritten from what the program did;
with --inputs DIR each case's input is written there as NAME.class, and nothing is run.
A case that can't apply on a system is skipped by a rule of SKIPS, which says why.
"""
import argparse
import array
import difflib
import fcntl
import os
import pty
import select
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77  # CTest's SKIP_RETURN_CODE
WRAPPED = False  # whether the program runs under another program (an emulator, valgrind)


def utf8(text):
    """A case file is read byte for byte as latin-1; the names and words in it are UTF-8."""
    return text.encode("latin-1").decode("utf-8")


def input_made_by(step):
    """Cases whose input is the thing that a setup step of that kind makes (a folder, a pipe)."""
    return lambda case: any(op[0] == step and case.args[:1] == [op[1]] for op in case.setup)


def uses(*steps):
    return lambda case: any(op[0] in steps for op in case.setup)


def loop_devices():
    """Whether this process may attach a file to a loop device and make device nodes."""
    try:
        return os.geteuid() == 0 and os.path.exists("/dev/loop-control") and \
            shutil.which("losetup") is not None
    except OSError:
        return False


def loaded(binary):
    """Whether an ELF program is started by a loader (PT_INTERP), which opens its libraries."""
    import struct
    with open(binary, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF":
            return False
        little = "<" if head[5] == 1 else ">"
        if head[4] == 2:
            phoff, = struct.unpack_from(little + "Q", head, 32)
            size, count = struct.unpack_from(little + "HH", head, 54)
        else:
            phoff, = struct.unpack_from(little + "I", head, 28)
            size, count = struct.unpack_from(little + "HH", head, 42)
        f.seek(phoff)
        table = f.read(size * count)
    return any(struct.unpack_from(little + "I", table, i * size)[0] == 3 for i in range(count))


def mount_namespaces():
    """Whether this process may make a mount namespace of its own (root, where unshare works)."""
    try:
        return os.geteuid() == 0 and subprocess.run(["unshare", "-m", "true"]).returncode == 0
    except OSError:
        return False


# (system or None for any, which cases, why they can't apply there)
SKIPS = [
    ("Windows", input_made_by("mkdir"), "Windows can't open a folder as a file: error 2 there, not a read error"),
    ("Windows", uses("overlay"), "wine's server opens the files, outside the case's mount namespace"),
    (None, lambda case: uses("overlay")(case) and not mount_namespaces(),
     "no mount namespace here (unshare -m needs root)"),
    (None, lambda case: uses("loop", "device")(case) and not loop_devices(),
     "no loop devices here (losetup and mknod need root)"),
    (None, lambda case: uses("limit")(case) and WRAPPED,
     "the program runs under another (an emulator, valgrind, a loader), which needs descriptors and memory of its own"),
]


def encode(data):
    """Bytes to | lines."""
    if not data:
        return []
    out = []
    for line in data.split(b"\n"):
        text = "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else
                       "\\\\" if b == 0x5C else "\\x%02x" % b for b in line)
        out.append("|" + text)
    return out


def decode(lines):
    """| lines to bytes."""
    parts = []
    for line in lines:
        raw = bytearray()
        i = 0
        while i < len(line):
            if line[i] == "\\" and line[i + 1] == "\\":
                raw.append(0x5C)
                i += 2
            elif line[i] == "\\" and line[i + 1] == "x":
                raw.append(int(line[i + 2:i + 4], 16))
                i += 4
            else:
                raw.append(ord(line[i]))
                i += 1
        parts.append(bytes(raw))
    return b"\n".join(parts)


# Words for the bytes that most inputs share, so that an input shows only what it is about.
WORDS = {
    "@header": "cafebabe 0003 002d",             # magic, minor 3, major 45
    "@no_body": "0001 0000 0000 0000 0000 0000 0000",  # PUBLIC, this, super; no interfaces,
                                                 # fields, methods or class attributes
}
TOKEN = re.compile(r'"([^"]*)"|([0-9a-fA-F]{2})\*(\d+)|([0-9a-fA-F]+)|(@\w+)|(\S+)')


def hex_input(lines, where):
    data = bytearray()
    for line in lines:
        code = line.split("#", 1)[0] if '"' not in line else re.sub(r'#[^"]*$', "", line)
        for m in TOKEN.finditer(code):
            text, rep_byte, rep_count, digits, word, bad = m.groups()
            if word is not None:
                if word not in WORDS:
                    raise SystemExit(f"{where}: no word {word}")
                data += hex_input(["  " + WORDS[word]], where)
            elif text is not None:
                data += text.encode("latin-1")
            elif rep_byte is not None:
                data += bytes([int(rep_byte, 16)]) * int(rep_count)
            elif digits is not None:
                if len(digits) % 2:
                    raise SystemExit(f"{where}: odd number of hex digits in {digits!r}")
                data += bytes.fromhex(digits)
            else:
                raise SystemExit(f"{where}: not a byte token: {bad!r}")
    return bytes(data)


def read_lines(path):
    lines = open(path, encoding="latin-1").read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def load(path):
    """The cases of a file: one, or one for each row of a table, each row read as the lines before
    the first row followed by its own."""
    lines = read_lines(path)
    starts = [i for i, line in enumerate(lines) if line.startswith("row:")]
    if not starts:
        return [Case(path, lines)]
    common = lines[:starts[0]]
    ends = starts[1:] + [len(lines)]
    return [Case(path, common + lines[a:b], lines[a].partition(":")[2].strip(), (a, b))
            for a, b in zip(starts, ends)]


class Case:
    def __init__(self, path, lines, row=None, span=None):
        self.path = path
        self.row = row    # its name in a table of rows
        self.span = span  # the file's lines that are its own, as (first, end)
        self.lines = lines
        self.own = len(lines) - (span[1] - span[0]) if span else 0  # where its own lines start
        self.args, self.setup, self.input, self.expect = [], [], None, {}
        self.listing_name, self.listing_absent, self.exit = None, False, None
        self.only = None
        self.mode = None
        self.sections = set()
        self.command_line = None
        self.unprivileged = False
        section = None
        input_lines = []
        for line in self.lines:
            if line.startswith("|"):
                self.expect.setdefault(section, []).append(line[1:])
                continue
            if section == "input" and line[:1] in (" ", "\t"):
                input_lines.append(line)
                continue
            if not line.strip() or line.startswith("#"):
                continue
            key, _, value = line.partition(":")
            value = value.strip()
            section = key
            self.sections.add(key)
            if key in ("listing", "stdout", "stderr"):
                self.expect[key] = []  # a row's expectation replaces the common one
            if key == "args":
                self.args = utf8(value).split()
            elif key == "only":
                self.only = value.split()
            elif key == "command line":
                self.command_line = utf8(value)
            elif key == "user":
                self.unprivileged = value == "unprivileged"
            elif key == "setup":
                self.setup.append(utf8(value).split())
            elif key == "input":
                self.input = b"" if value != "none" else None
                input_lines = []  # a row's input replaces the common one
            elif key == "class":
                self.input = open(os.path.join(os.path.dirname(path), value), "rb").read()
            elif key == "listing":
                words = value.split()
                self.listing_name = utf8(words[0])
                self.listing_absent = words[1:] == ["absent"]
            elif key == "exit":
                self.exit = int(value)
            elif key == "mode":
                name, bits = value.split()
                self.mode = (utf8(name), int(bits, 8))
            elif key not in ("stdout", "stderr", "row"):
                raise SystemExit(f"{path}: unknown section {key!r}")
        if input_lines:
            self.input = hex_input(input_lines, path)

    def skip_reason(self, system):
        if self.only and system not in self.only:
            return f"a rule of {' and '.join(self.only)} alone"
        for where, applies, why in SKIPS:
            if where in (system, None) and applies(self):
                return why
        return None

    def expected(self, key):
        return decode(self.expect.get(key, []))

    def rewrite(self, listing, stdout, stderr, status):
        """Its own lines with the expectations of what the program did. An expectation that the
        row takes from the common lines stays there while the program meets it; else the row
        gets one of its own."""
        own = self.lines[self.own:]
        keys = {line.partition(":")[0] for line in own if not line.startswith("|")}
        actual = {"listing": listing, "stdout": stdout, "stderr": stderr}
        for key in ("listing", "stdout", "stderr"):
            inherited = key in self.sections and key not in keys
            if inherited and not (key == "listing" and self.listing_absent) and \
                    self.expected(key) != actual[key]:
                header = next(line for line in self.lines if line.startswith(key + ":"))
                own = own + [header] + encode(actual[key])
        if "exit" in self.sections and "exit" not in keys and self.exit != status:
            own = own + [f"exit: {status}"]
        out, skip = [], False
        for line in own:
            if line.startswith("|") and skip:
                continue
            skip = False
            if line.startswith("listing:") and not self.listing_absent:
                out.append(line)
                out += encode(listing)
                skip = True
            elif line.startswith("stdout:"):
                out.append(line)
                out += encode(stdout)
                skip = True
            elif line.startswith("stderr:"):
                out.append(line)
                out += encode(stderr)
                skip = True
            elif line.startswith("exit:"):
                out.append(f"exit: {status}")
            else:
                out.append(line)
        return out


def write_back(path, cases):
    """The file with each case's own lines rewritten."""
    lines = read_lines(path)
    for case in reversed(cases):
        first, end = case.span or (0, len(lines))
        lines[first:end] = case.rewritten
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")


def show(data):
    return [line for line in encode(data)] or ["(empty)"]


def diff(what, expected, actual):
    lines = difflib.unified_diff(show(expected), show(actual), f"expected {what}",
                                 f"actual {what}", lineterm="")
    return "\n".join(lines)


def native_path(path, system):
    """An absolute path as the program's system spells it; wine's drive Z: is the Linux root."""
    path = os.path.realpath(path)
    return "Z:" + path.replace("/", "\\") if system == "Windows" else path


def drained(fd, ended):
    """Waits until the pipe holds nothing: its reader took all of it in one read, as a read takes
    all that a pipe holds up to its size. False where the program ended first."""
    held = array.array("i", [0])
    while not ended.is_set():
        fcntl.ioctl(fd, termios.FIONREAD, held)
        if held[0] == 0:
            return True
        time.sleep(0.001)
    return False


def feed_fifo(path, data, ends, ended):
    """Writes data into the named pipe once a reader opens it, in pieces that end at ends; a reader
    that leaves early is fine. A piece that fits the pipe is there whole before its reader wakes."""
    try:
        with open(path, "wb", buffering=0) as f:
            start = 0
            for end in list(ends) + [len(data)]:
                piece = memoryview(data)[start:end]
                while piece:
                    piece = piece[os.write(f.fileno(), piece):]
                start = end
                if end < len(data) and not drained(f.fileno(), ended):
                    return
    except BrokenPipeError:
        pass


def release_fifo(path, writer, ended):
    """Lets a writer that still waits for a reader finish: the program never opened the pipe, or
    ended before it read every piece."""
    ended.set()
    if writer.is_alive():
        os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
    writer.join()


F_ADD_SEALS, F_SEAL_SHRINK = 1033, 0x0002  # Linux's fcntl for memory files


def read_terminal(master):
    """What the program wrote to the terminal, once it has ended."""
    data = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other end closed
            break
        if not chunk:
            break
        data += chunk
    return data


UNPRIVILEGED = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]  # nobody


def run_case(case, binary, target, system, wrap, update):
    work = tempfile.mkdtemp(prefix="klasdump-golden-")
    args = [a.replace("$DIR", native_path(work, system)) for a in case.args]
    fifos = []
    loops = []  # the loop devices attached for the case
    limits = []  # (resource, value) pairs set for the program alone
    try:
        if case.input is not None:
            with open(os.path.join(work, "in.class"), "wb") as f:
                f.write(case.input)
        stdout_file = stderr_file = None
        mount = None
        closed, kept, terminal = [], [], None
        input_name = "in.class"
        for op in case.setup:
            target_path = os.path.join(work, op[-1])
            if op[0] == "symlink":
                os.symlink(op[2], os.path.join(work, op[1]))
            elif op[0] == "hardlink":
                os.link(target_path, os.path.join(work, op[1]))
            elif op[0] == "mkdir":
                os.mkdir(os.path.join(work, op[1]))
            elif op[0] == "move":
                os.rename(os.path.join(work, op[1]), os.path.join(work, op[2]))
                input_name = op[2] if op[1] == input_name else input_name
            elif op[0] == "fill":
                with open(os.path.join(work, op[1]), "wb") as f:
                    f.write(b"x" * int(op[2]))
            elif op[0] == "touch":
                open(os.path.join(work, op[1]), "wb").close()
            elif op[0] == "chmod":
                os.chmod(os.path.join(work, op[1]), int(op[2], 8))
            elif op[0] == "fifo":
                path = os.path.join(work, op[1])
                os.mkfifo(path)
                ends = [int(offset, 16) for offset in op[2:]]
                ended = threading.Event()
                writer = threading.Thread(target=feed_fifo, args=(path, case.input, ends, ended),
                                          daemon=True)
                writer.start()
                fifos.append((path, writer, ended))
            elif op[0] == "stderr" and op[1:] == ["stdout"]:
                stderr_file = stdout_file
            elif op[0] in ("stdout", "stderr"):
                mode = {"append": "ab", "readwrite": "r+b"}.get(op[2] if len(op) > 2 else "", "wb")
                opened = open(os.path.join(work, op[1]), mode)
                if op[0] == "stdout":
                    stdout_file = opened
                else:
                    stderr_file = opened
            elif op[0] == "sealed":
                memory = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
                os.write(memory, b"x" * int(op[2]))
                fcntl.fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK)
                os.symlink(f"/dev/fd/{memory}", os.path.join(work, op[1]))
                kept.append(memory)
            elif op[0] == "closed":
                closed.append({"stdin": 0, "stdout": 1}[op[1]])
            elif op[0] == "tty" and op[1:] == ["stdout"]:
                terminal, stdout_file = pty.openpty()
                stdout_file = os.fdopen(stdout_file, "wb")
            elif op[0] == "copy":
                shutil.copyfile(os.path.join(work, op[2]), os.path.join(work, op[1]))
            elif op[0] == "patch":
                with open(os.path.join(work, op[1]), "r+b") as f:
                    f.seek(int(op[2]))
                    f.write(bytes.fromhex(op[3]))
            elif op[0] == "limit" and op[1] in ("files", "data"):
                limits.append((resource.RLIMIT_NOFILE, int(op[2])) if op[1] == "files" else
                              (resource.RLIMIT_DATA, int(op[2]) * 1024))
            elif op[0] in ("loop", "device"):
                backing = os.path.join(work, "in.class" if op[0] == "loop" else op[1] + ".zeros")
                if op[0] == "device":
                    with open(backing, "wb") as f:
                        f.truncate(65536)
                loops.append(subprocess.run(["losetup", "-f", "--show", backing], capture_output=True,
                                            text=True, check=True).stdout.strip())
                device = os.stat(loops[-1]).st_rdev
                for name in op[1:]:
                    os.mknod(os.path.join(work, name), 0o600 | stat.S_IFBLK, device)
            elif op[0] == "overlay":
                lower, merged = (os.path.join(work, name) for name in op[1:])
                for folder in (lower, merged, os.path.join(work, "upper"), os.path.join(work, "work")):
                    os.mkdir(folder)
                os.rename(os.path.join(work, input_name), os.path.join(lower, "in.class"))
                input_name = os.path.join(op[1], "in.class")
                mount = ["unshare", "-m", "sh", "-c",
                         f"mount -t overlay overlay -o lowerdir={lower},upperdir={work}/upper,"
                         f"workdir={work}/work {merged} && exec \"$@\"", "sh"]
            else:
                raise SystemExit(f"{case.path}: unknown setup {op[0]!r}")
        command = (mount or []) + wrap + [binary] + args
        if case.command_line is not None:
            with open(os.path.join(work, "run.bat"), "w", newline="\r\n") as f:
                f.write(f'@"{native_path(binary, system)}" {case.command_line}\n')
            command = wrap + ["cmd", "/c", "run.bat"]
        if case.unprivileged and os.geteuid() == 0:
            # The user must reach the folder and the program, which may lie in root's own folder.
            os.chmod(work, 0o755)
            shutil.copy(binary, work)
            command = UNPRIVILEGED + wrap + [os.path.join(work, os.path.basename(binary))] + args

        def prepare():
            os.umask(0o022)
            for fd in closed:
                os.close(fd)
            for which, value in limits:
                resource.setrlimit(which, (value, value))

        proc = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL,
                              stdout=stdout_file or subprocess.PIPE,
                              stderr=stderr_file or subprocess.PIPE, timeout=600,
                              pass_fds=kept, preexec_fn=prepare)
        for path, writer, ended in fifos:
            release_fifo(path, writer, ended)
        if stdout_file:
            stdout_file.close()
            proc.stdout = b""
        if terminal is not None:
            proc.stdout = read_terminal(terminal).replace(b"\r\n", b"\n")
        if stderr_file:
            stderr_file.close()
            proc.stderr = b""
        listing = None
        if case.listing_name:
            listing_path = os.path.join(work, case.listing_name)
            if os.path.isfile(listing_path):
                listing = open(listing_path, "rb").read()
        failures = []

        def same(what, expected, actual):
            if target == "dos":
                expected = expected.replace(b"\n", b"\r\n")
            if expected != actual:
                failures.append(diff(what, expected, actual))

        if update:
            undos = (lambda b: b.replace(b"\r\n", b"\n")) if target == "dos" else (lambda b: b)
            case.rewritten = case.rewrite(undos(listing or b""), undos(proc.stdout),
                                          undos(proc.stderr), proc.returncode)
            return []
        if case.exit is not None and proc.returncode != case.exit:
            failures.append(f"exit status {proc.returncode}, expected {case.exit}")
        same("stdout", case.expected("stdout"), proc.stdout)
        if "stderr" in case.sections:
            same("stderr", case.expected("stderr"), proc.stderr)
        elif proc.stderr:
            failures.append("stderr is not empty:\n" + proc.stderr.decode("latin-1"))
        if case.listing_name:
            if case.listing_absent:
                if os.path.lexists(os.path.join(work, case.listing_name)):
                    failures.append(f"{case.listing_name} exists, expected none")
            elif listing is None:
                failures.append(f"{case.listing_name} was not written")
            else:
                same("listing", case.expected("listing"), listing)
        if case.mode:
            name, bits = case.mode
            actual = os.stat(os.path.join(work, name)).st_mode & 0o777
            if actual != bits:
                failures.append(f"{name} has mode {actual:o}, expected {bits:o}")
        if case.input is not None:
            if open(os.path.join(work, input_name), "rb").read() != case.input:
                failures.append("the input file was changed")
        return failures
    finally:
        for loop in loops:
            subprocess.run(["losetup", "-d", loop], check=False)
        for fd in kept + ([terminal] if terminal is not None else []):
            os.close(fd)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", help="the klasdump program")
    parser.add_argument("--target", choices=["unix", "dos"], default="unix")
    parser.add_argument("--system", default="Linux", help="CMake's name of the program's system")
    parser.add_argument("--emulator", action="append", default=[],
                        help="a word of the command that runs the program (qemu, wine)")
    parser.add_argument("--update", action="store_true", help="rewrite the expectations")
    parser.add_argument("--inputs", metavar="DIR", help="write each case's input to DIR instead")
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    if not args.bin and not args.inputs:
        parser.error("--bin is required")
    update = args.update or os.environ.get("UPDATE_GOLDEN") == "1"
    wrap = os.environ.get("KLASDUMP_WRAP", "").split() + args.emulator
    global WRAPPED
    WRAPPED = bool(wrap) or (args.bin is not None and loaded(args.bin))
    failed = skipped = 0
    if args.inputs:
        os.makedirs(args.inputs, exist_ok=True)
        for path in args.cases:
            written = set()
            for case in load(path):
                if case.input is None or case.input in written:
                    continue
                written.add(case.input)
                name = os.path.basename(path)[:-len(".txt")] + (f"_{case.row}" if case.row else "")
                with open(os.path.join(args.inputs, name + ".class"), "wb") as f:
                    f.write(case.input)
        return 0
    total = 0
    for path in args.cases:
        cases = load(path)
        for case in cases:
            total += 1
            where = os.path.relpath(path, HERE) + (f" row {case.row}" if case.row else "")
            reason = case.skip_reason(args.system)
            case.rewritten = case.lines[case.own:]
            if reason:
                skipped += 1
                print(f"SKIP {where} on {args.system}: {reason}")
                continue
            failures = run_case(case, os.path.abspath(args.bin), args.target, args.system, wrap,
                                update)
            if failures:
                failed += 1
                print(f"FAIL {where}")
                for f in failures:
                    print(f)
        if update:
            write_back(path, cases)
    if failed:
        return 1
    return SKIPPED if skipped == total else 0


if __name__ == "__main__":
    sys.exit(main())
