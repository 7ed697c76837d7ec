#!/usr/bin/env python3
"""Stress checks: memory stays under 2 MB whatever the input's size, a reader that closes early
ends the run, no shell route of standard output and standard error onto the class file changes it,
an output name that turns into a link to the input while the program runs never costs the class
file, a listing of many chunks is whole in a named file and holds no block past its end, whether
the run ends, is killed, meets a file-size limit or a full disk, and a listing on a standard output
that fails gets its report on standard error. Usage: stress.py KLASDUMP MAKE_CLASS SMALL_CLASS
[--emulator=WORD ...]
Under an emulator (qemu, wine) the memory is not checked: it would be the emulator's."""
import collections
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

binary, make_class, small = sys.argv[1], sys.argv[2], sys.argv[3]
emulator = [a.split("=", 1)[1] for a in sys.argv[4:] if a.startswith("--emulator=")]
work = tempfile.mkdtemp(prefix="klasdump-stress-")
large = os.path.join(work, "large.class")
subprocess.run([sys.executable, make_class, "20", large], check=True)
failures = []


# Measured by time(1): a child of this process would count the interpreter it was forked from.
def peak_rss_kb(path):
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", binary, path, os.path.join(work, "out.lst")],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        failures.append(f"{path}: exit status {proc.returncode}")
    return int(proc.stderr.split()[-1])


if emulator:
    print(f"peak RSS not checked: it would be that of {emulator[-1]}")
else:
    small_kb, large_kb = peak_rss_kb(small), peak_rss_kb(large)
    print(f"peak RSS: {small_kb} KB for {os.path.getsize(small)} bytes, "
          f"{large_kb} KB for {os.path.getsize(large)} bytes")
    if small_kb >= 2048 or large_kb >= 2048:
        failures.append("peak RSS reaches 2 MB")

# A listing into a pipe whose reader stops after one line: the run must end, not hang.
command = " ".join(f"'{word}'" for word in emulator + [binary, large])
pipe = subprocess.run(f"{command} | head -c 100", shell=True, capture_output=True, timeout=60)
if len(pipe.stdout) != 100:
    failures.append(f"head read {len(pipe.stdout)} bytes")


def race(runs):
    """The output name swapped between a new file and a link to the input, as fast as it goes."""
    folder = os.path.join(work, "race")
    os.mkdir(folder)
    victim, out, spare = (os.path.join(folder, n) for n in ("in.class", "out.lst", "spare"))
    original = open(small, "rb").read()
    with open(victim, "wb") as f:
        f.write(original)
    done = threading.Event()

    def swap():
        link = False
        while not done.is_set():
            if link:
                os.symlink("in.class", spare)
            else:
                open(spare, "wb").close()
            os.replace(spare, out)
            link = not link

    swapper = threading.Thread(target=swap)
    swapper.start()
    known = {"no errors", "error 24 : output file is the input file"}
    reports = collections.Counter()
    odd = []  # the exit status and standard error of each run whose report is none of the known
    try:
        for run in range(runs):
            proc = subprocess.run(emulator + [binary, victim, out], capture_output=True, timeout=60)
            report = proc.stdout.decode("latin-1").strip()
            reports[report] += 1
            if report not in known:
                odd.append(f"run {run + 1}: exit status {proc.returncode}, stderr {proc.stderr[-300:]!r}")
            if open(victim, "rb").read() != original:
                failures.append(f"race: the input changed at run {run + 1}")
                break
    finally:
        done.set()
        swapper.join()
    if odd:
        failures.append(f"race: unexpected reports {sorted(set(reports) - known)}; " + "; ".join(odd[:3]))
    print(f"race: {sum(reports.values())} runs, " + ", ".join(f"{n} x {r}" for r, n in reports.items()))


def routes():
    """Standard output and standard error on the class file by every shell route: the class file
    stays intact, and the exit status says whether the listing was made."""
    folder = os.path.join(work, "routes")
    os.mkdir(folder)
    victim = os.path.join(folder, "x.class")
    original = open(small, "rb").read()
    program = " ".join(f"'{word}'" for word in emulator + [os.path.abspath(binary)])
    cases = [("x.class >>x.class 2>&1", 1), ("x.class 1<>x.class 2>&1", 1),
             ("x.class out.lst 1<>x.class 2>&1", 0), ("x.class >/dev/full 2>>x.class", 1),
             ("x.class out.lst 2>&1 1<>x.class", 0), ("x.class 2>>x.class >>x.class", 1)]
    failed = len(failures)
    for words, status in cases:
        with open(victim, "wb") as f:
            f.write(original)
        proc = subprocess.run(f"{program} {words}", shell=True, cwd=folder, timeout=60,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if open(victim, "rb").read() != original:
            failures.append(f"route {words}: the class file changed")
        elif proc.returncode != status:
            failures.append(f"route {words}: exit status {proc.returncode}, expected {status}")
    print(f"routes: {len(cases)} shell routes to the class file, {len(failures) - failed} failed")


CHUNK = 1 << 19             # the program writes its listing in chunks of this size
STEP = 1 << 22              # and reserves the blocks of a named listing this far past a write
SLACK = 1 << 16             # blocks a file system may hold past a file's end of its own
windows = any("wine" in word for word in emulator)
node = any(os.path.basename(word).startswith("node") for word in emulator)  # ignores SIGPIPE, SIGXFSZ
medium = os.path.join(work, "medium.class")  # a listing of about 70 MB, of many chunks
subprocess.run([sys.executable, make_class, "4", medium], check=True)


def allocated(path):
    return os.stat(path).st_blocks * 512


def piped_listing(path):
    """The listing on standard output, a regular file: nothing is reserved there."""
    out = os.path.join(work, "piped.lst")
    with open(out, "wb") as f:
        subprocess.run(emulator + [binary, path], stdout=f, check=True, timeout=120)
    with open(out, "rb") as f:
        data = f.read()
    os.remove(out)
    return data


def past_end(path):
    return allocated(path) - os.path.getsize(path)


def chunks(expected):
    """A named listing of many chunks is the listing on standard output, whole, in the blocks of
    its size."""
    out = os.path.join(work, "named.lst")
    proc = subprocess.run(emulator + [binary, medium, out], capture_output=True, timeout=120)
    with open(out, "rb") as f:
        named = f.read()
    if proc.returncode != 0 or named != expected:
        failures.append(f"named listing: exit status {proc.returncode}, {len(named)} bytes, "
                        f"expected {len(expected)} as on standard output")
    extra = past_end(out)
    if extra > SLACK:
        failures.append(f"named listing: {extra} bytes allocated past its end")
    os.remove(out)
    print(f"chunks: a named listing of {len(expected) // CHUNK} chunks, {extra} bytes allocated "
          "past its end")


def killed_run(sig, expected):
    """The run killed by sig once a few chunks are written: the listing so far is a prefix of the
    whole; returns the bytes allocated past its end, or None where the run ended first."""
    out = os.path.join(work, "killed.lst")
    proc = subprocess.Popen(emulator + [binary, medium, out], stdout=subprocess.DEVNULL)
    while proc.poll() is None and (not os.path.exists(out) or os.path.getsize(out) < 3 * CHUNK):
        time.sleep(0.0005)
    proc.send_signal(sig)
    status = proc.wait(timeout=60)
    with open(out, "rb") as f:
        written = f.read()
    extra = past_end(out)
    os.remove(out)
    if status != -sig:
        return None
    if written != expected[:len(written)]:
        failures.append(f"killed by {sig.name}: the listing is no prefix of the whole")
    return extra


def killed(expected):
    """A signal that can be caught trims the blocks reserved past the end before the run ends; one
    that can't (SIGKILL) leaves at most a step."""
    found = []
    signals = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE, signal.SIGKILL]
    if node:
        print("killed runs: SIGPIPE skipped, node ignores it")
        signals.remove(signal.SIGPIPE)
    for sig in signals:
        extra = next((e for e in (killed_run(sig, expected) for _ in range(5)) if e is not None),
                     None)
        if extra is None:
            failures.append(f"{sig.name}: every run ended before the signal came")
            continue
        bound = STEP + CHUNK if sig == signal.SIGKILL else SLACK
        if extra > bound:
            failures.append(f"killed by {sig.name}: {extra} bytes allocated past the end")
        found.append(f"{sig.name} {extra // 1024} KiB")
    print("killed runs, allocated past the end: " + ", ".join(found))
    if found and found[-1] == "SIGKILL 0 KiB":
        print("killed runs: nothing was reserved, as the work folder's file system gets no "
              "reservation; the trims are not put to the test here")


def limited(expected):
    """Under a file-size limit the listing ends at the limit, killed by SIGXFSZ as where nothing is
    reserved (under node, which ignores it, with error 25), with no block past the limit: in the
    work folder and on a tmpfs (/dev/shm), where a reservation past the limit drew the signal."""
    limit = 4 * CHUNK + 1000

    def prepare():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    folders = {"the work folder": work}
    if os.access("/dev/shm", os.W_OK):
        folders["a tmpfs"] = "/dev/shm"
    else:
        print("file-size limit on a tmpfs: skipped, no /dev/shm to write")
    for where, folder in folders.items():
        out = os.path.join(tempfile.mkdtemp(dir=folder, prefix="klasdump-stress-"), "limited.lst")
        proc = subprocess.run(emulator + [binary, medium, out], capture_output=True, timeout=120,
                              preexec_fn=prepare)
        with open(out, "rb") as f:
            written = f.read()
        extra = past_end(out)
        shutil.rmtree(os.path.dirname(out))
        if proc.returncode != (1 if node else -signal.SIGXFSZ) or written != expected[:limit]:
            failures.append(f"file-size limit {limit} in {where}: exit status {proc.returncode}, "
                            f"{len(written)} bytes written")
        if extra > SLACK:
            failures.append(f"file-size limit in {where}: {extra} bytes allocated past the end")
        print(f"file-size limit in {where}: the listing ends at {len(written)} bytes, "
              f"exit status {proc.returncode}")


# In a mount namespace of its own: an ext4 image on a loop device, filled to leave FREE bytes,
# lists the class to it, named or on standard output (ROUTE); prints the free blocks before and
# after, the block size, the exit status, the listing's size and allocated blocks, and keeps the
# listing and standard error beside the image.
FULL_DISK = r"""
mount -o loop "$1" "$2" || exit 77
cd "$2" && fallocate -l $(( $(stat -f -c '%f * %S' .) - $3 )) fill || exit 77
before=$(stat -f -c %f .)
route=$4
shift 4
if [ "$route" = named ]; then "$@" out.lst >/dev/null 2>../full.err; else "$@" >out.lst 2>../full.err; fi
status=$?
echo $before $(stat -f -c '%f %S' .) $status $(stat -c '%s %b' out.lst)
cp out.lst ../full.lst
cd / && umount "$OLDPWD"
"""


def full_disk():
    """A nearly full ext4: a listing that fits leaves what it does not use free, and one that
    doesn't ends with error 25 and leaves free all that it did not write; on standard output
    (> out.lst) the report goes to standard error, not into the listing."""
    needed = ("unshare", "losetup", "mkfs.ext4", "fallocate")
    if os.geteuid() != 0 or any(shutil.which(tool) is None for tool in needed):
        print("full disk: skipped, needs root, " + ", ".join(needed))
        return
    image, mount = os.path.join(work, "disk.img"), os.path.join(work, "disk")
    os.mkdir(mount)
    three = os.path.join(work, "three.class")  # a listing of about 3.3 MB
    subprocess.run([sys.executable, make_class, "0.19", three], check=True)
    expected = piped_listing(three)
    short = len(expected) * 2 // 3
    for free, status, route in ((len(expected) + STEP // 5, 0, "named"), (short, 1, "named"),
                                (short, 1, "stdout")):
        with open(image, "wb") as f:
            f.truncate(5 * STEP)
        subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True)
        proc = subprocess.run(["unshare", "-m", "sh", "-c", FULL_DISK, "sh", image, mount,
                               str(free), route] + emulator + [binary, three],
                              capture_output=True, text=True, timeout=300)
        if proc.returncode == 77:
            print("full disk: skipped, no loop mount here: " + proc.stderr.strip()[-200:])
            return
        before, after, block, got, size, blocks = map(int, proc.stdout.split())
        with open(os.path.join(work, "full.lst"), "rb") as f:
            written = f.read()
        with open(os.path.join(work, "full.err"), "rb") as f:
            report = f.read().decode("latin-1").strip()
        used = (before - after) * block
        complete = written == expected if status == 0 else written == expected[:len(written)]
        told = route == "named" or report == "error 25 : can't write output file"
        if got != status or not complete or not told or blocks * 512 - size > SLACK or \
                used - size > SLACK:
            failures.append(f"full disk, {free} bytes free, {route}: exit status {got}, {size} "
                            f"bytes written, {blocks * 512} allocated, {used} bytes taken from the "
                            f"disk, standard error {report!r}")
        print(f"full disk, {free // 1024} KiB free, {route}: exit status {got}, {size} bytes "
              f"written, {(before - after) * block - size} bytes more taken")
        os.remove(image)


def failing_stdout():
    """A listing on a standard output that refuses a chunk (a full device, a datagram socket that
    takes small writes only): the report goes to standard error, none to standard output."""
    if windows:
        print("failing standard output: skipped, wine's console streams are not these")
        return
    receiver, sender = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM)
    full = open("/dev/full", "wb")
    for name, stream in (("/dev/full", full), ("a datagram socket", sender)):
        proc = subprocess.run(emulator + [binary, medium], stdout=stream,
                              stderr=subprocess.PIPE, timeout=60)
        receiver.setblocking(False)
        received = b""
        try:
            while True:
                received += receiver.recv(1 << 20)
        except BlockingIOError:
            pass
        report = proc.stderr.decode("latin-1").strip()
        if proc.returncode != 1 or report != "error 25 : can't write output file" or received:
            failures.append(f"standard output {name}: exit status {proc.returncode}, stderr "
                            f"{report!r}, {len(received)} bytes on standard output")
    full.close()
    receiver.close()
    sender.close()
    print("failing standard output: error 25 on standard error")


routes()
race(300 if emulator else 3000)
whole = piped_listing(medium)
chunks(whole)
failing_stdout()
if windows:
    print("killed runs, file-size limit, full disk: skipped, Windows reserves nothing ahead")
else:
    killed(whole)
    limited(whole)
    full_disk()

for f in failures:
    print("FAIL " + f)
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
