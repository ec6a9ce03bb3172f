#!/usr/bin/env python3
"""Builds the Debian package and follows it through a user's life on a fresh Debian 12.

    check_package.py --build DIR --version X.Y.Z --drag-source BIN --artifacts DIR

1. `cpack` writes lystrel_<version>-<revision>_<arch>.deb from the build; its control fields
   are checked and lintian reads it (an error fails the test, every tag is printed).
2. A minimal Debian 12 root (`debootstrap --variant=minbase`, the machine's Debian mirror and
   package cache) is kept in DIR/package-root/base, so a second run does not make it again.
   Each run works on an overlay of it, so every run installs into the root as debootstrap
   left it.
3. apt installs the package there from the file alone, without recommended packages; the
   program is started inside the root the way the desktop's menu starts it (the Exec line of
   the installed desktop entry) on a private Xvfb with openbox; a second process drops three
   media files onto its list, リスト送信 goes to a recording player registered with xdg-mime
   (xdg-open and `mimetype` come from the package's dependencies), and the program ends on
   SIGTERM.
4. `apt-get remove --purge` takes it away again: no file that `dpkg -L` listed is left, only
   folders that other packages still use; the settings the program wrote in HOME stay.

Every mount is made in a private mount namespace of this process (it re-runs itself under
`unshare --mount`), so the mounts go away with it however it ends, and none is ever seen under
the build folder from outside. Exit status 0 pass, 1 fail, 77 skipped: without root, unshare,
debootstrap or another tool the root cannot be made; then the test is skipped with the reason,
and fails in CI (CI=true).
"""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import check_install  # noqa: E402
import e2e_harness as h  # noqa: E402
import run_e2e  # noqa: E402
from e2e_harness import Failure, expect_equal, log, read_bytes  # noqa: E402

APP_ID = "org.example.Lystrel"
NAMESPACE_MARK = "LYSTREL_PACKAGE_NAMESPACE"
HOST_CACHE = "/var/cache/apt/archives"
HOST_SOURCES = "/etc/apt/sources.list.d"
HOST_LISTS = "/var/lib/apt/lists"
TOOLS = ("cpack", "dpkg-deb", "lintian", "debootstrap", "unshare", "chroot", "mount", "umount")
# What the program needs at run time besides the libraries dpkg-shlibdeps finds.
RUN_TIME_DEPENDS = ("fonts-ipafont-gothic", "fonts-motoya-l-maruberi", "xdg-utils",
                    "libfile-mimeinfo-perl", "qt6-translations-l10n")
# Fontconfig's names of the faces the program's font substitutions ask for.
FONT_FAMILIES = ("IPAPGothic", "MotoyaLMaru")


class RootUnavailable(Exception):
    """The Debian root cannot be made here; the reason is the message."""


def run(argv, timeout=600, check=True, **kwargs):
    done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, **kwargs)
    if check and done.returncode != 0:
        raise Failure("%s failed (%d):\n%s%s" % (" ".join(argv), done.returncode, done.stdout[-3000:],
                                                done.stderr[-3000:]))
    return done


def expect(condition, message):
    if not condition:
        raise Failure(message)


# --- the package ---------------------------------------------------------------------------


def build_package(options, out_dir):
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    started = time.monotonic()
    run(["cpack", "-G", "DEB", "--config", os.path.join(options.build, "CPackConfig.cmake"), "-B", out_dir],
        cwd=options.build)
    debs = glob.glob(os.path.join(out_dir, "*.deb"))
    expect(len(debs) == 1, "cpack wrote %r, not one .deb" % debs)
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    expect_equal(os.path.basename(debs[0]), "lystrel_%s-1_%s.deb" % (options.version, arch),
                 "the package's file name")
    log("built %s (%d bytes) in %.1f s" % (debs[0], os.path.getsize(debs[0]), time.monotonic() - started))
    return debs[0]


def check_control(deb, version):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Depends", "Section", "Installed-Size"):
        fields[name] = run(["dpkg-deb", "--field", deb, name]).stdout.strip()
    log("Depends:", fields["Depends"])
    log("Installed-Size: %s KiB" % fields["Installed-Size"])
    expect_equal(fields["Package"], "lystrel", "Package")
    expect_equal(fields["Version"], version + "-1", "Version")
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    for name in RUN_TIME_DEPENDS:
        expect(name in depends, "Depends lacks %s: %s" % (name, fields["Depends"]))
    # The linked libraries come from dpkg-shlibdeps, with the versions it reads from them.
    for name in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6"):
        expect(name in depends, "Depends lacks the linked library %s: %s" % (name, fields["Depends"]))
    expect("libqt6core6 (>=" in fields["Depends"], "no version on libqt6core6: %s" % fields["Depends"])
    contents = [line.split()[-1] for line in run(["dpkg-deb", "--contents", deb]).stdout.splitlines()]
    for path in ("./usr/bin/lystrel", "./usr/share/applications/%s.desktop" % APP_ID,
                 "./usr/share/metainfo/%s.metainfo.xml" % APP_ID, "./usr/share/man/man1/lystrel.1.gz",
                 "./usr/share/doc/lystrel/copyright", "./usr/share/doc/lystrel/changelog.Debian.gz",
                 "./usr/share/icons/hicolor/64x64/apps/%s.png" % APP_ID):
        expect(path in contents, "the package has no %s:\n%s" % (path, "\n".join(contents)))


def check_lintian(deb):
    done = run(["lintian", "--pedantic", "--display-info", deb], check=False)
    report = [line for line in (done.stdout + done.stderr).splitlines()
              if line and not line.startswith("running with root privileges")]
    log("lintian:\n  " + ("\n  ".join(report) if report else "(nothing to report)"))
    errors = [line for line in report if line.startswith("E:")]
    expect(not errors, "lintian reports errors:\n" + "\n".join(errors))
    # 1 is an error tag; anything else is lintian failing to read the package.
    expect(done.returncode == 0, "lintian ended with status %d" % done.returncode)


# --- the Debian root -----------------------------------------------------------------------


def mirror():
    """The Debian mirror the machine's apt uses."""
    for path in sorted(glob.glob(os.path.join(HOST_SOURCES, "*.sources"))):
        with open(path) as f:
            for line in f:
                if line.startswith("URIs:") and line.split()[1:] and "security" not in line:
                    return line.split()[1]
    return "http://deb.debian.org/debian"


def make_base(place):
    """The minimal root as debootstrap makes it, once; a root that was not finished is made anew."""
    base, done_mark = os.path.join(place, "base"), os.path.join(place, "base.done")
    if os.path.exists(done_mark) and os.path.isdir(base):
        log("reusing the Debian root in", base)
        return base
    partial = base + ".partial"
    for old in (base, partial):
        shutil.rmtree(old, ignore_errors=True)
    os.makedirs(place, exist_ok=True)
    argv = ["debootstrap", "--variant=minbase"]
    if os.path.isdir(HOST_CACHE):
        argv.append("--cache-dir=" + HOST_CACHE)
    argv += ["bookworm", partial, mirror()]
    started = time.monotonic()
    done = subprocess.run(argv, capture_output=True, text=True, timeout=900)
    if done.returncode != 0:
        raise RootUnavailable("%s failed (%d):\n%s" % (" ".join(argv), done.returncode,
                                                       (done.stdout + done.stderr)[-3000:]))
    os.rename(partial, base)
    with open(done_mark, "w") as f:
        f.write("made by debootstrap in %.0f s\n" % (time.monotonic() - started))
    log("made the Debian root in %s in %.1f s" % (base, time.monotonic() - started))
    return base


class Root:
    """An overlay of the base root for one run, with /proc, /dev, the X socket folder, the apt
    cache and the session's folder mounted inside (all in this process's mount namespace)."""

    def __init__(self, base, place):
        self.run_dir = os.path.join(place, "run")
        self.merged = os.path.join(self.run_dir, "root")
        self.mounted = False
        remove_tree(self.run_dir)
        for sub in ("upper", "work", "root"):
            os.makedirs(os.path.join(self.run_dir, sub))
        layers = "lowerdir=%s,upperdir=%s,workdir=%s" % (base, os.path.join(self.run_dir, "upper"),
                                                          os.path.join(self.run_dir, "work"))
        done = subprocess.run(["mount", "-t", "overlay", "overlay", "-o", layers, self.merged],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise RootUnavailable("the overlay of the Debian root cannot be mounted: " + done.stderr.strip())
        self.mounted = True
        self.mount(["-t", "proc", "proc"], "/proc")
        self.mount(["--rbind", "/dev"], "/dev")
        if os.path.isdir("/tmp/.X11-unix"):
            self.mount(["--bind", "/tmp/.X11-unix"], "/tmp/.X11-unix")
        if os.path.isdir(HOST_CACHE):
            self.mount(["--bind", HOST_CACHE], HOST_CACHE)
        # apt inside sees the packages the machine's apt sees, the same sources and lists, so that
        # it finds them in the machine's cache. Without sources of the machine's own the root
        # keeps debootstrap's and fetches its lists.
        lists = os.path.join(self.merged, "var/lib/apt/lists")
        sources = sorted(glob.glob(os.path.join(HOST_SOURCES, "*.sources")) +
                         glob.glob(os.path.join(HOST_SOURCES, "*.list")))
        if sources:
            for path in sources:
                shutil.copy(path, os.path.join(self.merged, "etc/apt/sources.list.d"))
            os.remove(os.path.join(self.merged, "etc/apt/sources.list"))
            for path in glob.glob(os.path.join(HOST_LISTS, "*_*")):
                shutil.copy(path, lists)
            # The machine's apt may keep its lists compressed (Acquire::GzipIndexes).
            gzip_indexes = "/etc/apt/apt.conf.d/docker-gzip-indexes"
            if os.path.exists(gzip_indexes):
                shutil.copy(gzip_indexes, os.path.join(self.merged, "etc/apt/apt.conf.d"))
        if os.path.exists("/etc/resolv.conf"):
            target = os.path.join(self.merged, "etc/resolv.conf")
            if os.path.lexists(target):
                os.remove(target)
            shutil.copy("/etc/resolv.conf", target)
        if not glob.glob(os.path.join(lists, "*Packages*")):
            self.run(["apt-get", "update"])

    def path(self, inside):
        return os.path.join(self.merged, inside.lstrip("/"))

    def mount(self, how, inside):
        """mount HOW... onto the path inside the root."""
        target = self.path(inside)
        os.makedirs(target, exist_ok=True)
        run(["mount"] + how + [target], timeout=30)

    def bind_same(self, folder):
        """A folder of the host at the same path inside the root."""
        self.mount(["--bind", folder], folder)

    def command(self, argv, cwd="/"):
        """argv run inside the root in cwd (chroot itself always starts in /)."""
        return [shutil.which("chroot"), self.merged, "/bin/sh", "-c", 'cd "$1" && shift && exec "$@"', "sh",
                cwd] + argv

    def run(self, argv, timeout=600, check=True):
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8",
               "DEBIAN_FRONTEND": "noninteractive", "HOME": "/root"}
        return run(self.command(argv), timeout=timeout, check=check, env=env)

    def close(self):
        if self.mounted:
            done = subprocess.run(["umount", "-R", "-l", self.merged], capture_output=True, text=True)
            if done.returncode != 0:
                log("umount of %s: %s" % (self.merged, done.stderr.strip()))
                return  # its files are left where they are rather than removed through a mount
            self.mounted = False
        remove_tree(self.run_dir)


def remove_tree(path):
    """Removes a folder of ours that nothing is mounted under."""
    if not os.path.lexists(path):
        return
    with open("/proc/self/mountinfo") as f:
        mounts = [line.split()[4] for line in f]
    real = os.path.realpath(path)
    under = [m for m in mounts if m == real or m.startswith(real + "/")]
    if under:
        raise Failure("not removing %s: %s is mounted there" % (path, under[0]))
    shutil.rmtree(path)


# --- the life of the installed package -----------------------------------------------------


class InstalledLystrel(run_e2e.Lystrel):
    """The installed program inside the root, started from its desktop entry's Exec line."""

    def __init__(self, session, root, argv):
        self.session = session
        self.process = session.spawn("lystrel", root.command(argv, cwd=session.home), env=session.env(
            PATH="/usr/bin:/bin", XDG_DATA_DIRS="/usr/share", XDG_CONFIG_DIRS="/etc/xdg"))
        self.main = session.wait_window("Lystrel", pid=self.process.pid, timeout=30)
        height = session.info(self.main)["height"]
        self.menu_bar = height - run_e2e.px(run_e2e.MAIN_CLIENT_TWIPS[1])


def desktop_exec(root):
    path = root.path("/usr/share/applications/%s.desktop" % APP_ID)
    expect(os.path.exists(path), "the package installed no %s" % path)
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Exec="):
                return check_install.exec_arguments(line[len("Exec="):].rstrip("\n").replace("\\\\", "\\"))
    raise Failure("the desktop entry has no Exec line")


def install(root, deb, session):
    inside = os.path.join(session.root, os.path.basename(deb))
    shutil.copy(deb, inside)
    started = time.monotonic()
    done = root.run(["apt-get", "install", "-y", "--no-install-recommends", "-o", "Dpkg::Use-Pty=0", inside])
    pulled = [line.split()[2] for line in done.stdout.splitlines() if line.startswith("Setting up ")]
    log("apt installed %d packages in %.1f s (%s)" % (len(pulled), time.monotonic() - started,
                                                        " ".join(pulled)))
    listed = root.run(["dpkg", "-L", "lystrel"]).stdout.split("\n")
    listed = [p for p in listed if p and p != "/."]
    for inside_path in ("/usr/bin/lystrel", "/usr/share/applications/%s.desktop" % APP_ID):
        expect(inside_path in listed and os.path.exists(root.path(inside_path)),
               "%s is not installed (dpkg -L: %s)" % (inside_path, listed))
    for family in FONT_FAMILIES:
        found = root.run(["fc-match", "-f", "%{family}", family]).stdout
        expect(family in found.split(","), "fontconfig in the root gives %r for %s" % (found, family))
    status = root.run(["dpkg-query", "-W", "-f", "${Status}", "lystrel"]).stdout
    expect_equal(status, "install ok installed", "the package's status after apt install")
    return listed


def use_program(root, session):
    record = run_e2e.register_recording_player(session)
    argv = desktop_exec(root)
    log("starting the desktop entry's command inside the root:", argv)
    app = InstalledLystrel(session, root, argv)
    session.screenshot("main")
    expect(session.is_viewable(app.main), "the main window is not on the screen")

    folder = os.path.join(session.root, "曲 フォルダ")
    dropped = [run_e2e.write(os.path.join(folder, name), b"ID3")
               for name in ("01 はじめ.mp3", "02 next.wav", "03 last.MPEG")]
    run_e2e.drop_on_list(session, app, dropped)
    session.screenshot("after-drop")
    send_file = os.path.join(session.home, "Lystrel.m3u")  # the launcher's folder: HOME
    run_e2e.send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started")
    expect_equal(read_bytes(send_file), run_e2e.m3u(dropped), "bytes of Lystrel.m3u")
    player = run_e2e.read_record(record)
    expect_equal(player["args"], [send_file], "the player's arguments")
    expect_equal(player["copy"], run_e2e.m3u(dropped), "the file as the player read it")

    app.process.send_signal(signal.SIGTERM)
    app.wait_end(what="the installed lystrel after SIGTERM")
    settings = session.settings_file()
    expect(os.path.exists(settings), "the program wrote no settings to %s" % settings)
    return settings


def purge(root, listed, settings):
    started = time.monotonic()
    root.run(["apt-get", "remove", "--purge", "-y", "-o", "Dpkg::Use-Pty=0", "lystrel"])
    log("apt-get remove --purge took %.1f s" % (time.monotonic() - started))
    status = root.run(["dpkg-query", "-W", "-f", "${Status}", "lystrel"], check=False).stdout
    expect(status in ("", "unknown ok not-installed"), "the package's status after the purge: %r" % status)
    left = []
    for inside in listed:
        path = root.path(inside)
        if not os.path.lexists(path):
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            owners = root.run(["dpkg-query", "-S", inside], check=False)
            if owners.returncode == 0 or os.listdir(path):
                continue  # a folder that other packages or files still use
        left.append(inside)
    expect(not left, "the purge left files of the package: %s" % left)
    expect(os.path.exists(settings), "the purge removed the user's settings %s" % settings)
    log("after the purge none of the package's %d paths is left" % len(listed))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--artifacts", required=True)
    options = parser.parse_args()
    run_e2e.OPTIONS = options
    in_ci = bool(os.environ.get("CI")) and os.environ.get("CI") != "false"

    def unavailable(reason):
        if in_ci:
            print("FAIL package:", reason, flush=True)
            return 1
        print("SKIP package:", reason, flush=True)
        return h.SKIP

    if os.environ.get(NAMESPACE_MARK) != str(os.getpid()):
        missing = [t for t in TOOLS + h.TOOLS if shutil.which(t) is None]
        if missing:
            return unavailable("the Debian root cannot be made: missing tools: %s "
                               "(scripts/setup.sh installs them)" % " ".join(missing))
        if os.geteuid() != 0:
            return unavailable("the Debian root cannot be made: debootstrap, chroot and mount need root")
        probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if probe.returncode != 0:
            return unavailable("the Debian root cannot be made without a private mount namespace "
                               "(unshare --mount): " + probe.stderr.strip())
        # exec keeps the process id: the mark tells the re-run process that it is in the namespace.
        os.environ[NAMESPACE_MARK] = str(os.getpid())
        sys.stdout.flush()
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable,
                              os.path.abspath(__file__)] + sys.argv[1:])

    # A CTest timeout or a kill ends the run through the clean-up below: processes stopped,
    # mounts undone (the namespace takes whatever is left when the last process of it ends).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("package: ended by SIGTERM"))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit("package: ended by SIGHUP"))
    place = os.path.join(os.path.abspath(options.build), "package-root")
    session, root = None, None
    try:
        started = time.monotonic()
        deb = build_package(options, os.path.join(os.path.abspath(options.build), "package-test"))
        check_control(deb, options.version)
        log("package size: %d bytes" % os.path.getsize(deb))
        check_lintian(deb)
        # The X server first: its socket folder is then there to be mounted in the root.
        session = h.Session("package", options.artifacts)
        session.start_desktop()
        try:
            base = make_base(place)
            root = Root(base, place)
        except RootUnavailable as reason:
            return unavailable("the Debian root cannot be made: %s" % reason)
        root.bind_same(session.root)
        listed = install(root, deb, session)
        settings = use_program(root, session)
        purge(root, listed, settings)
        print("PASS package (%.1f s)" % (time.monotonic() - started), flush=True)
        return 0
    except (Failure, check_install.Failure) as failure:
        print("FAIL package:", failure, flush=True)
        if session is not None:
            session.dump_logs()
        return 1
    finally:
        if session is not None:
            session.close(keep=bool(os.environ.get("LYSTREL_E2E_KEEP")))
        if root is not None:
            root.close()


if __name__ == "__main__":
    sys.exit(main())
