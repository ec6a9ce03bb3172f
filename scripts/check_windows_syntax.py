#!/usr/bin/env python3
"""Compiles every product source (app, core, platform, resources, ui) with MinGW-w64's g++ in
syntax-only mode against the system's Qt headers, with the include paths and definitions of a
configured build's compile_commands.json. _WIN32 and Q_OS_WIN are then defined, so the Windows
branches of the platform layer are parsed and type-checked although no Qt for Windows is here to
link them. Warnings are errors, as in the native build.

    scripts/check_windows_syntax.py BUILD_DIR
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

PRODUCT = ("app", "core", "platform", "resources", "ui")
COMPILER = "x86_64-w64-mingw32-g++-posix"


def windows_command(entry):
    args = shlex.split(entry["command"])
    out = [COMPILER, "-fsyntax-only", "-std=c++17", "-Wall", "-Wextra", "-Werror"]
    i = 1
    while i < len(args):
        arg = args[i]
        if arg in ("-o", "-c"):
            i += 2
            continue
        if arg in ("-isystem", "-I"):
            # Qt's platform header for the Windows target instead of Linux's.
            out += [arg, args[i + 1].replace("mkspecs/linux-g++", "mkspecs/win32-g++")]
            i += 2
            continue
        if arg.startswith(("-I", "-D")):
            out.append(arg)
        i += 1
    return out + [entry["file"]]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__))) + os.sep
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = [e for e in json.load(f)
                   if e["file"].startswith(root) and e["file"][len(root):].split(os.sep)[0] in PRODUCT]
    if not entries:
        print("check_windows_syntax: no product source in %s/compile_commands.json" % build, file=sys.stderr)
        return 1

    def check(entry):
        result = subprocess.run(windows_command(entry), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"][len(root):], result

    failed = 0
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, result in pool.map(check, entries):
            if result.returncode != 0:
                failed += 1
                print("%s: fails for Windows\n%s" % (name, result.stderr), file=sys.stderr)
    print("Windows syntax check: %d sources, %d failed" % (len(entries), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
