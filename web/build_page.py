#!/usr/bin/env python3
"""Makes the page one self-contained file: the style, the script, the worker with the program's
glue, the program's WebAssembly module and the sample class file go inline, and the security
policy allows exactly those scripts and styles and no connection. The script is an ES module that
imports others of this folder by name ("./archive.js"), for their names or for what they do
when they run: each goes into the one script once,
before the modules that import it, with its imports dropped and its exports as plain
declarations, so their top-level names must differ.

Usage: build_page.py TEMPLATE STYLE SCRIPT WORKER GLUE WASM SAMPLE VERSION OUT
"""
import base64
import hashlib
import os
import re
import sys

IMPORT = re.compile(r'^import (?:\{[^}]*\} from )?"\./([\w.-]+)";\n', re.MULTILINE)
EXPORT = re.compile(r"^export (?=(async )?function |class |const |let )", re.MULTILINE)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


TOP_NAME = re.compile(r"^(?:export )?(?:async )?(?:function|class|const|let) (\w+)", re.MULTILINE)


def inline_modules(path, seen, names=None):
    """The module at path after every module it imports, each once, as one script's text. Two
    modules that declare one top-level name would meet in that one script: that stops the build."""
    names = {} if names is None else names
    text = read(path)
    for name in TOP_NAME.findall(text):
        if names.setdefault(name, path) != path:
            sys.exit(f"{path}: {name} is also a top-level name of {names[name]}")
    parts = []
    for m in IMPORT.finditer(text):
        imported = os.path.join(os.path.dirname(path), m.group(1))
        if imported not in seen:
            seen.add(imported)
            parts.append(inline_modules(imported, seen, names))
    text = EXPORT.sub("", IMPORT.sub("", text)).replace('"use strict";\n', "")
    if re.search(r"^\s*(import|export)\b", text, re.MULTILINE):
        sys.exit(f"{path}: an import or export of a form that the page's build does not inline")
    return "\n".join(parts + [text])


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def main():
    template, style, script, worker, glue, wasm, sample, version, out = sys.argv[1:10]
    style, script = read(style), '"use strict";\n' + inline_modules(script, {script})
    worker_source = read(glue) + "\n" + inline_modules(worker, {worker})
    with open(wasm, "rb") as f:
        wasm_data = base64.b64encode(f.read()).decode()
    for name, text in (("the worker", worker_source), ("the script", script)):
        if "</script" in text.lower():
            sys.exit(f"{name} holds </script, which would end its element early")
    with open(sample, "rb") as f:
        sample_data = base64.b64encode(f.read()).decode()
    # The worker is started from a blob: URL and compiles the program ('wasm-unsafe-eval'); the
    # file chooser and the download need no connection. The icon is an empty data: URL, so
    # that no browser asks the server for /favicon.ico.
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {source_hash(script)} 'wasm-unsafe-eval'",
        f"style-src {source_hash(style)}",
        "worker-src blob:",
        "connect-src 'none'",
        "img-src data:",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(template)
    for key, value in (("@CSP@", csp), ("@VERSION@", version), ("@STYLE@", style),
                       ("@SAMPLE@", sample_data), ("@MODULE@", wasm_data), ("@WORKER@", worker_source),
                       ("@SCRIPT@", script)):
        if key not in page:
            sys.exit(f"{template}: no {key}")
        page = page.replace(key, value)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()
