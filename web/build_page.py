#!/usr/bin/env python3
"""Makes the page one self-contained file: the style, the script, the worker with the program's
glue, the program's WebAssembly module and the sample class file go inline, and the security
policy allows exactly those scripts and styles and no connection.

Usage: build_page.py TEMPLATE STYLE SCRIPT WORKER GLUE WASM SAMPLE VERSION OUT
"""
import base64
import hashlib
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def main():
    template, style, script, worker, glue, wasm, sample, version, out = sys.argv[1:10]
    style, script = read(style), read(script)
    worker_source = read(glue) + "\n" + read(worker)
    with open(wasm, "rb") as f:
        wasm_data = base64.b64encode(f.read()).decode()
    for name, text in (("the worker", worker_source), ("the script", script)):
        if "</script" in text.lower():
            sys.exit(f"{name} holds </script, which would end its element early")
    with open(sample, "rb") as f:
        sample_data = base64.b64encode(f.read()).decode()
    # The worker is started from a blob: URL and compiles the program ('wasm-unsafe-eval'); the
    # file chooser and the download need no connection.
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {source_hash(script)} 'wasm-unsafe-eval'",
        f"style-src {source_hash(style)}",
        "worker-src blob:",
        "connect-src 'none'",
        "img-src 'none'",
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
