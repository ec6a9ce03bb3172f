#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a Linux desktop finds there.

    check_install.py --build DIR --cmake CMAKE --version X.Y.Z

Runs `cmake --install` into a prefix whose name has a space, then checks the installed program,
the desktop entry (with desktop-file-validate; its command starts the installed program by its
absolute path, with the prefix's bin folder not on PATH), the icons of the hicolor theme and the
AppStream metainfo (with `appstreamcli validate --no-net`). Exit status 0 pass, 1 fail, 77
skipped (tools missing).
"""

import argparse
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

APP_ID = "org.example.Lystrel"
SKIP = 77


class Failure(Exception):
    pass


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=60, **kwargs)


def expect(condition, message):
    if not condition:
        raise Failure(message)


def png_facts(path):
    """Width, height, bit depth, colour type and palette size of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG file" % path)
    pos, facts = 8, {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        expect(zlib.crc32(kind + body) == struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0],
               "%s: bad CRC in chunk %s" % (path, kind))
        if kind == b"IHDR":
            facts["width"], facts["height"], facts["depth"], facts["type"] = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            facts["palette"] = length // 3
        pos += 12 + length
    return facts


def check_desktop_entry(path, program):
    done = run(["desktop-file-validate", path])
    report = (done.stdout + done.stderr).strip()
    expect(done.returncode == 0 and "error:" not in report and "warning:" not in report,
           "desktop-file-validate %s:\n%s" % (path, report))
    if report:
        print("desktop-file-validate:", report)
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str  # keys are case-sensitive
    entry.read(path, encoding="utf-8")
    d = entry["Desktop Entry"]
    expect(d.get("Name") == "Lystrel", "Name is %r" % d.get("Name"))
    for key in ("Name[ja]", "Comment[ja]"):
        value = d.get(key, "")
        expect(any(ord(c) > 0x3000 for c in value), "%s is not Japanese: %r" % (key, value))
    expect(d.get("Categories") == "AudioVideo;Audio;", "Categories is %r" % d.get("Categories"))
    # The installed program by its absolute path, so that the entry starts it whatever PATH
    # holds; it takes no command line: no field codes such as %F. String values escape "\\".
    exec_value = d.get("Exec", "").replace("\\\\", "\\")
    expect(exec_arguments(exec_value) == [program], "Exec is %r, the program is %r" % (d.get("Exec"), program))
    expect(d.get("TryExec", "").replace("\\\\", "\\") == program, "TryExec is %r" % d.get("TryExec"))
    check_program(exec_arguments(exec_value))
    expect(d.get("Icon") == APP_ID, "Icon is %r" % d.get("Icon"))
    return d


def check_metainfo(path, version):
    done = run(["appstreamcli", "validate", "--no-net", path])
    expect(done.returncode == 0, "appstreamcli validate --no-net %s:\n%s%s" % (path, done.stdout, done.stderr))
    root = ET.parse(path).getroot()
    expect(root.findtext("id") == APP_ID, "metainfo id is %r" % root.findtext("id"))
    expect(root.findtext("launchable") == APP_ID + ".desktop",
           "metainfo launchable is %r" % root.findtext("launchable"))
    releases = [r.get("version") for r in root.iter("release")]
    expect(releases[:1] == [version], "metainfo releases %s, the project is %s" % (releases, version))


def exec_arguments(exec_value):
    """The arguments of a desktop entry's Exec value, split as a desktop's launcher splits
    them: double-quoted arguments with \\", \\`, \\$ and \\\\ escaped inside; %% is a percent sign."""
    arguments, current, quoted, i, started = [], "", False, 0, False
    while i < len(exec_value):
        c = exec_value[i]
        if quoted and c == "\\" and i + 1 < len(exec_value) and exec_value[i + 1] in '"`$\\':
            current += exec_value[i + 1]
            i += 2
            continue
        if c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                arguments.append(current)
            current, started = "", False
        elif c == "%":
            expect(exec_value[i + 1:i + 2] == "%", "Exec has a field code: %r" % exec_value)
            current, started = current + "%", True
            i += 1
        else:
            current, started = current + c, True
        i += 1
    expect(not quoted, "Exec has an unclosed quote: %r" % exec_value)
    if started:
        arguments.append(current)
    return arguments


def check_program(argv):
    """The installed program runs from `argv` with the prefix's bin folder not on PATH: without a
    display it says so in one line and ends with 1."""
    expect(os.access(argv[0], os.X_OK), "%s is not executable" % argv[0])
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["PATH"] = "/usr/bin:/bin"
    done = run(argv, env=env)
    lines = [l for l in done.stderr.splitlines() if l.strip()]
    expect(done.returncode == 1 and len(lines) == 1,
           "the installed program without a display: status %d, messages %r" % (done.returncode, lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--version", required=True)
    options = parser.parse_args()

    missing = [t for t in ("desktop-file-validate", "appstreamcli") if shutil.which(t) is None]
    if missing:
        message = "missing tools: %s (scripts/setup.sh installs them)" % " ".join(missing)
        if not os.environ.get("CI"):
            print("SKIP install_check:", message)
            return SKIP
        print("FAIL install_check:", message)
        return 1

    # A space in the prefix: the entry's command must quote the program's path.
    prefix = tempfile.mkdtemp(prefix="lystrel install ")
    try:
        done = run([options.cmake, "--install", options.build, "--prefix", prefix])
        expect(done.returncode == 0, "cmake --install failed:\n%s%s" % (done.stdout, done.stderr))
        installed = sorted(os.path.relpath(os.path.join(base, name), prefix)
                           for base, _, names in os.walk(prefix) for name in names)
        print("installed:\n  " + "\n  ".join(installed))

        program = os.path.join(prefix, "bin", "lystrel")
        check_program([program])
        check_desktop_entry(os.path.join(prefix, "share", "applications", APP_ID + ".desktop"), program)
        for size in (32, 64, 128):
            path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                                APP_ID + ".png")
            expect(os.path.exists(path), "no icon %s" % path)
            facts = png_facts(path)
            expect((facts["width"], facts["height"]) == (size, size), "%s is %sx%s" % (path, facts["width"], facts["height"]))
            # 256 colours: an 8-bit palette image.
            expect((facts["depth"], facts["type"]) == (8, 3) and facts.get("palette", 0) <= 256,
                   "%s is not a 256-colour palette image: %s" % (path, facts))
        check_metainfo(os.path.join(prefix, "share", "metainfo", APP_ID + ".metainfo.xml"), options.version)
        print("PASS install_check")
        return 0
    except Failure as failure:
        print("FAIL install_check:", failure)
        return 1
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
