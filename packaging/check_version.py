#!/usr/bin/env python3
"""A version names one set of files. A release's name belongs to the one commit whose CHANGELOG.md
first dated it: a later commit under the same name whose files differ fails, as does a tag of it
on another commit. A development version must be newer than every release and untagged.
Every release tag must name its release's commit. With --release, prints the release's commit
(for make tag) and fails on a development version."""
import re
import subprocess
import sys

HEADING = re.compile(r"^## (\d+)\.(\d+)\.(\d+) - (\d{4}-\d\d-\d\d|unreleased)$", re.MULTILINE)


def git(*args, check=True):
    run = subprocess.run(["git", *args], capture_output=True, text=True)
    if check and run.returncode != 0:
        sys.exit(f"git {' '.join(args)}: {run.stderr.strip()}")
    return run.stdout.strip() if run.returncode == 0 else None


def newest(commit):
    """The newest heading of CHANGELOG.md at commit: (version, date or 'unreleased'), or None."""
    text = git("show", f"{commit}:CHANGELOG.md", check=False)
    m = HEADING.search(text or "")
    return (".".join(m.group(1, 2, 3)), m.group(4)) if m else None


def release_commit(top):
    """The oldest commit of HEAD's first-parent line back to which CHANGELOG.md's newest heading
    is top, unbroken."""
    found = None
    for commit in git("rev-list", "--first-parent", "HEAD").split():
        if newest(commit) != top:
            break
        found = commit
    return found


def check_tags():
    """Each release tag vX.Y.Z names a commit whose CHANGELOG.md's newest entry is X.Y.Z, dated."""
    for tag in git("tag", "--list", "v*").split():
        m = re.fullmatch(r"v(\d+\.\d+\.\d+)", tag)
        if not m:
            continue
        top = newest(tag)
        if top is None or top[0] != m.group(1) or top[1] == "unreleased":
            sys.exit(f"{tag} tags a commit whose CHANGELOG.md's newest entry is {top}, not {m.group(1)} dated")


def main():
    if git("rev-parse", "--git-dir", check=False) is None:
        print("version check: skipped, not a git checkout")
        return
    check_tags()
    top = newest("HEAD")
    if top is None:
        sys.exit("CHANGELOG.md: no heading of the form '## X.Y.Z - YYYY-MM-DD' or '## X.Y.Z - unreleased'")
    version, date = top
    tagged = git("rev-parse", "--verify", "--quiet", f"v{version}^{{commit}}", check=False)
    if date == "unreleased":
        text = git("show", "HEAD:CHANGELOG.md")
        released = [tuple(map(int, m.group(1, 2, 3))) for m in HEADING.finditer(text) if m.group(4) != "unreleased"]
        if released and tuple(map(int, version.split("."))) <= max(released):
            sys.exit(f"{version} in development is not newer than release {'.'.join(map(str, max(released)))}")
        if tagged:
            sys.exit(f"{version} in development, but v{version} is tagged (commit {tagged[:12]})")
        if "--release" in sys.argv:
            sys.exit(f"{version} is in development: date its CHANGELOG.md entry to release it")
        print(f"version check: {version} in development")
        return
    commit = release_commit(top)
    if git("diff", "--quiet", commit, "HEAD", check=False) is None:
        sys.exit(f"{version} was released at {commit[:12]}; this commit changes its files under its name: "
                 f"open the next version with a '## X.Y.Z - unreleased' entry in CHANGELOG.md")
    if tagged and tagged != commit:
        sys.exit(f"v{version} tags {tagged[:12]}, but {version} was released at {commit[:12]}")
    if "--release" in sys.argv:
        print(commit)
    else:
        print(f"version check: release {version} of {date}, commit {commit[:12]}")


if __name__ == "__main__":
    main()
