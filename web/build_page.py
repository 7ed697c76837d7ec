#!/usr/bin/env python3
"""Makes the page one self-contained file: the style, the script, the worker with the program's
glue, the program's WebAssembly module and the sample class file go inline, and the security
policy allows exactly those scripts and styles and no connection. The script and the worker are ES
modules that import others of this folder by name ("./archive.js"), for their names or for what
they do when they run: each imported module goes into the one script once, before the modules
that import it, in a scope of its own that hands on its exports, so that names of one module never
meet another's. The entry's own names stay at the script's top level.

Usage: build_page.py TEMPLATE STYLE SCRIPT WORKER GLUE WASM SAMPLE VERSION OUT [WORKER_OUT]
WORKER_OUT, where given, gets the worker's script without the glue, for the tests.
"""
import base64
import hashlib
import os
import re
import sys

IMPORT = re.compile(r'^import (?:\{([^}]*)\} from )?"\./([\w.-]+)";\n', re.MULTILINE)
EXPORT = re.compile(r"^export (?=(?:async )?function |class |const |let )", re.MULTILINE)
EXPORTED = re.compile(r"^export (?:async )?(?:function|class|const|let) (\w+)", re.MULTILINE)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def scope_name(path):
    """The name that holds a module's exports in the one script."""
    return "module_" + re.sub(r"\W", "_", os.path.basename(path)[:-len(".js")])


def module_text(path):
    """A module's own text with its imports taken from the scopes of the modules they name."""
    text = read(path)
    taken = []
    for m in IMPORT.finditer(text):
        if m.group(1):
            taken.append(f"const {{{m.group(1)}}} = {scope_name(m.group(2))};")
    text = EXPORT.sub("", IMPORT.sub("", text)).replace('"use strict";\n', "")
    if re.search(r"^\s*(import|export)\b", text, re.MULTILINE):
        sys.exit(f"{path}: an import or export of a form that the page's build does not inline")
    return "\n".join(taken + [text])


def inline_modules(path, seen, entry=True):
    """The module at path after every module it imports, each once, as one script's text: an
    imported module in a scope of its own that returns its exports, the entry at the top level."""
    parts = []
    for m in IMPORT.finditer(read(path)):
        imported = os.path.join(os.path.dirname(path), m.group(2))
        if imported not in seen:
            seen.add(imported)
            parts.append(inline_modules(imported, seen, entry=False))
    if entry:
        return "\n".join(parts + [module_text(path)])
    exports = ", ".join(EXPORTED.findall(read(path)))
    scoped = f"const {scope_name(path)} = (() => {{\n{module_text(path)}\nreturn {{ {exports} }};\n}})();"
    return "\n".join(parts + [scoped])


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def main():
    template, style, script, worker, glue, wasm, sample, version, out = sys.argv[1:10]
    style, script = read(style), '"use strict";\n' + inline_modules(script, {script})
    worker_script = inline_modules(worker, {worker})
    if len(sys.argv) > 10:
        with open(sys.argv[10], "w", encoding="utf-8", newline="\n") as f:
            f.write(worker_script)
    worker_source = read(glue) + "\n" + worker_script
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
