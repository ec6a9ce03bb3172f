"""A private X desktop for the end-to-end tests of Lystrel.

One Session is one run: its own Xvfb (the display number chosen by Xvfb itself through
-displayfd), the openbox window manager, a temporary HOME with XDG config, data, cache and
runtime folders and a working directory, and the programs started in it. Everything is driven
from outside with xdotool and read back with xprop and xwininfo. Every wait is a bounded poll.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests

SCREEN_W, SCREEN_H = 1024, 768
TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xev", "import", "xdg-mime", "xdg-open",
         "mimetype")


def _die_with_parent():
    """Run in each child before it starts: the kernel stops it if the driver dies (a CTest
    timeout kills the driver), so no Xvfb, window manager or program outlives a run."""
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


class Failure(Exception):
    """A check of the test failed."""


class Skipped(Exception):
    """The case cannot run here; the reason is printed with SKIP."""


def log(*parts):
    print("e2e:", *parts, flush=True)


class Session:
    def __init__(self, case, artifacts):
        self.case = case
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        for old in os.listdir(artifacts):  # this case's screenshots of an earlier run
            if old.startswith(case + "-") and old.endswith(".png"):
                os.remove(os.path.join(artifacts, old))
        self.root = tempfile.mkdtemp(prefix="lystrel-e2e-%s-" % case)
        self.home = self._dir("home")
        self.config = self._dir("home/.config")
        self.data = self._dir("home/.local/share")
        self.cache = self._dir("home/.cache")
        self.runtime = self._dir("runtime")
        os.chmod(self.runtime, 0o700)
        self.work = self._dir("work")
        self.logs = self._dir("logs")
        self.display = None
        self.xvfb = None
        self.wm = None
        self.children = []  # (name, Popen) of everything else started in the session
        self.started = time.monotonic()

    def _dir(self, relative):
        path = os.path.join(self.root, relative)
        os.makedirs(path, exist_ok=True)
        return path

    # --- environment -----------------------------------------------------------------------

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "USER": os.environ.get("USER", "e2e"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_DATA_DIRS": os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share"),
            "XDG_CONFIG_DIRS": os.environ.get("XDG_CONFIG_DIRS", "/etc/xdg"),
            "QT_QPA_PLATFORM": "xcb",
            # No session bus and no desktop: xdg-open takes its generic path, as on a bare X.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
        }
        if self.display is not None:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def settings_file(self):
        return os.path.join(self.config, "Lystrel", "Lystrel.ini")

    # --- X server and window manager -------------------------------------------------------

    def start_desktop(self):
        missing = [t for t in TOOLS if shutil.which(t) is None]
        if missing:
            message = "missing tools: %s (scripts/setup.sh installs them)" % " ".join(missing)
            if os.environ.get("CI"):
                raise Failure(message)
            raise Skipped(message)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=self._logfile("xvfb"), stderr=subprocess.STDOUT,
            env=self.env(), cwd=self.work, preexec_fn=_die_with_parent)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 15
        os.set_blocking(read_fd, False)
        while not number.endswith(b"\n"):
            if self.xvfb.poll() is not None:
                raise Failure("Xvfb ended with status %s before it was ready" % self.xvfb.returncode)
            if time.monotonic() > deadline:
                raise Failure("Xvfb did not report its display number within 15 s")
            try:
                chunk = os.read(read_fd, 64)
            except BlockingIOError:
                chunk = None
            if chunk:
                number += chunk
            elif chunk == b"":
                raise Failure("Xvfb closed the display pipe without a number")
            else:
                time.sleep(0.02)
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        log("Xvfb pid %d on display %s" % (self.xvfb.pid, self.display))

        self.wm = subprocess.Popen(["openbox"], stdout=self._logfile("openbox"),
                                   stderr=subprocess.STDOUT, env=self.env(), cwd=self.work,
                                   preexec_fn=_die_with_parent)
        self.poll(self._wm_ready, 15, "openbox to take the screen")
        log("openbox pid %d manages the screen" % self.wm.pid)

    def _wm_ready(self):
        if self.wm.poll() is not None:
            raise Failure("openbox ended with status %s" % self.wm.returncode)
        out = self.tool(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"], check=False)
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        if not match:
            return False
        name = self.tool(["xprop", "-id", match.group(1), "-notype", "_NET_WM_NAME"], check=False)
        return '"Openbox"' in name

    def _logfile(self, name):
        return open(os.path.join(self.logs, name + ".log"), "ab")

    # --- processes -------------------------------------------------------------------------

    def tool(self, argv, check=True, timeout=10, input=None):
        """Runs a short X tool on the session's display and gives its standard output."""
        done = subprocess.run(argv, env=self.env(), cwd=self.work, capture_output=True,
                              timeout=timeout, input=input)
        if check and done.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                 done.stderr.decode(errors="replace").strip()))
        return done.stdout.decode(errors="replace")

    def spawn(self, name, argv, cwd=None, stdout=None, env=None):
        process = subprocess.Popen(argv, cwd=cwd or self.work, env=env or self.env(),
                                   stdout=stdout if stdout is not None else self._logfile(name),
                                   stderr=self._logfile(name + ".err"), preexec_fn=_die_with_parent)
        self.children.append((name, process))
        return process

    def wait_exit(self, process, timeout, what):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %g s" % (what, timeout))

    def close(self, keep=False):
        for name, process in reversed(self.children):
            stop(process)
        stop(self.wm)
        stop(self.xvfb)
        if keep:
            log("kept the session's files in", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def dump_logs(self):
        for name in sorted(os.listdir(self.logs)):
            path = os.path.join(self.logs, name)
            with open(path, "rb") as f:
                text = f.read().decode(errors="replace").strip()
            if text:
                print("----- %s -----\n%s" % (name, text[-4000:]), flush=True)

    # --- polls -----------------------------------------------------------------------------

    def poll(self, condition, timeout, what, interval=0.05):
        """Calls condition until it gives something true; fails after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("timed out after %g s waiting for %s" % (timeout, what))
            time.sleep(interval)

    # --- windows ---------------------------------------------------------------------------

    def windows(self, title=None, pid=None, visible=True):
        """The window manager's clients (top-level windows), in its order, that have the title
        and belong to the process; by default only those on the screen."""
        out = self.tool(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
        found = []
        for wid in [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]:
            props = self.properties(wid)
            if pid is not None and props.get("_NET_WM_PID") != str(pid):
                continue
            if title is not None and props.get("_NET_WM_NAME") != title:
                continue
            if visible and not self.is_viewable(wid):
                continue
            found.append(wid)
        return found

    def popups(self, pid):
        """The process's override-redirect windows on the screen (menus, tooltips)."""
        out = self.tool(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                        check=False)
        return [int(w) for w in out.split()
                if "Override Redirect State: yes" in self.tool(["xwininfo", "-id", w], check=False)]

    def properties(self, wid):
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_PID", "_NET_WM_NAME"], check=False)
        props = {}
        for line in out.splitlines():
            match = re.match(r"(\w+)\([A-Z0-9_]+\) = (.*)$", line)
            if not match:
                continue
            value = match.group(2)
            if value.startswith('"') and value.endswith('"'):
                value = re.sub(r'\\(.)', r"\1", value[1:-1])
            props[match.group(1)] = value
        return props

    def wait_window(self, title, pid=None, timeout=10):
        found = self.poll(lambda: self.windows(title, pid), timeout, "a window titled %r" % title)
        return found[0]

    def wait_no_window(self, title, pid=None, timeout=10):
        self.poll(lambda: not self.windows(title, pid), timeout, "the window %r to close" % title)

    def title(self, wid):
        return self.properties(wid).get("_NET_WM_NAME")

    def is_viewable(self, wid):
        out = self.tool(["xwininfo", "-id", str(wid)], check=False)
        return "Map State: IsViewable" in out

    def info(self, wid):
        """xwininfo's figures of a window: absolute x, y, width, height and its parent."""
        out = self.tool(["xwininfo", "-id", str(wid)])
        figures = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            figures[key] = int(re.search(r"%s:\s+(-?\d+)" % label, out).group(1))
        return figures

    def parent(self, wid):
        out = self.tool(["xwininfo", "-children", "-id", str(wid)])
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
        return parent, root

    def frame_window(self, wid):
        """The window manager's frame: the client's ancestor that is a child of the root."""
        current = wid
        while True:
            parent, root = self.parent(current)
            if parent == root:
                return current
            current = parent

    def frame_extents(self, wid):
        out = self.tool(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
        match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in match.groups()) if match else None

    def frame_origin(self, wid):
        """The outer top-left corner of a client window, read two ways that must agree."""
        client = self.info(wid)
        extents = self.poll(lambda: self.frame_extents(wid), 5, "_NET_FRAME_EXTENTS")
        by_extents = (client["x"] - extents[0], client["y"] - extents[2])
        frame = self.info(self.frame_window(wid))
        by_frame = (frame["x"], frame["y"])
        if by_extents != by_frame:
            raise Failure("frame of window 0x%x: _NET_FRAME_EXTENTS says %s, the frame window %s"
                          % (wid, by_extents, by_frame))
        return by_frame

    def icon_sizes(self, wid):
        """The sizes of the icon images the window gives the window manager (_NET_WM_ICON)."""
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_ICON"], check=False)
        return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]

    def wm_state(self, wid):
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_STATE"], check=False)
        return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))

    def window_types(self, wid):
        """The window's _NET_WM_WINDOW_TYPE atoms, in its order."""
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], check=False)
        return re.findall(r"_NET_WM_WINDOW_TYPE_[A-Z_]+", out)

    def change_wm_state(self, wid, add, state):
        """Asks the window manager to add or remove one _NET_WM_STATE_* of a window, as a pager
        or another program may (a _NET_WM_STATE client message to the root window)."""
        send_wm_state(self.display, wid, add, state)

    # --- input -----------------------------------------------------------------------------

    def click(self, wid, x, y):
        """A left click at x, y of the window (pixels from its top-left corner)."""
        self.tool(["xdotool", "mousemove", "--window", str(wid), str(x), str(y)])
        self.tool(["xdotool", "click", "1"])

    def activate(self, wid):
        self.tool(["xdotool", "windowactivate", "--sync", str(wid)], check=False)
        self.poll(lambda: self.active_window() == wid, 5, "window 0x%x to be active" % wid)

    def active_window(self):
        out = self.tool(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def type_text(self, text):
        self.tool(["xdotool", "type", "--delay", "20", text])

    def key(self, *keys):
        self.tool(["xdotool", "key"] + list(keys))

    # --- screenshots -----------------------------------------------------------------------

    def screenshot(self, name):
        path = os.path.join(self.artifacts, "%s-%s.png" % (self.case, name))
        self.tool(["import", "-window", "root", path], timeout=20)
        log("screenshot", path)
        return path


def send_wm_state(display, wid, add, state):
    """One _NET_WM_STATE client message through libX11 (no X tool here sends one)."""
    import ctypes
    import ctypes.util

    name = ctypes.util.find_library("X11")
    if not name:
        raise Skipped("libX11 is not available to send a _NET_WM_STATE message")
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]  # an XEvent is 24 longs

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure("cannot open display %s to send a _NET_WM_STATE message" % display)
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.send_event = 1
        event.window = wid
        event.message_type = x11.XInternAtom(dpy, b"_NET_WM_STATE", 0)
        event.format = 32
        event.data[0] = 1 if add else 0
        event.data[1] = x11.XInternAtom(dpy, state.encode(), 0)
        event.data[3] = 2  # the source is a pager, as a user's tool would be
        mask = (1 << 20) | (1 << 19)  # SubstructureRedirect | SubstructureNotify
        x11.XSendEvent(dpy, x11.XDefaultRootWindow(dpy), 0, mask, ctypes.byref(event))
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)


def stop(process, grace=3):
    """Stops one process that we started, by its id: TERM, then KILL after a grace period."""
    if process is None or process.poll() is not None:
        return
    try:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)
    except ProcessLookupError:
        pass


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def expect_equal(actual, expected, what):
    if actual != expected:
        raise Failure("%s:\n  expected %r\n  actual   %r" % (what, expected, actual))


def run_case(case, body, artifacts):
    """Runs one case in a fresh session and gives the process exit status."""
    session = Session(case, artifacts)
    keep = bool(os.environ.get("LYSTREL_E2E_KEEP"))
    # A TERM (CTest stopping the run) unwinds through the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("e2e: stopped by SIGTERM"))
    try:
        session.start_desktop()
        body(session)
        log("PASS %s in %.1f s" % (case, time.monotonic() - session.started))
        return 0
    except Skipped as reason:
        print("SKIP %s: %s" % (case, reason), flush=True)
        return SKIP
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        kind = "" if isinstance(failure, Failure) else type(failure).__name__ + ": "
        print("FAIL %s: %s%s" % (case, kind, failure), flush=True)
        try:
            if session.display:
                session.screenshot("failure")
        except Exception as error:  # the screenshot is a courtesy; keep the real message
            log("no failure screenshot:", error)
        session.dump_logs()
        return 1
    finally:
        session.close(keep=keep)
        sys.stdout.flush()


class XDirect:
    """A connection of our own to the session's X server through libX11 and libXtst, for what
    must be quick: reading a few pixels of the screen and releasing the mouse button at a known
    moment (an X tool takes milliseconds just to start)."""

    def __init__(self, display):
        import ctypes
        import ctypes.util

        x11_name, xtst_name = ctypes.util.find_library("X11"), ctypes.util.find_library("Xtst")
        if not x11_name or not xtst_name:
            raise Skipped("libX11 and libXtst are needed to read the screen and release the button")
        self.ctypes = ctypes
        self.x11 = ctypes.CDLL(x11_name)
        self.xtst = ctypes.CDLL(xtst_name)

        class XImage(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                        ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                        ("create_image", ctypes.c_void_p),
                        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]
        self.XImage = XImage
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failure("cannot open display %s" % display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def pixels(self, x, y, width, height):
        """The pixels of a rectangle of the screen as bytes (what the X server shows now)."""
        image = self.x11.XGetImage(self.dpy, self.root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise Failure("XGetImage of %dx%d at %d,%d failed" % (width, height, x, y))
        data = self.ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        image.contents.destroy_image(self.ctypes.cast(image, self.ctypes.c_void_p))
        return data

    def release_button(self, button=1):
        """Releases a mouse button through XTest; gives the monotonic time at which the server
        had taken the release (after the round trip of XSync)."""
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x11.XSync(self.dpy, 0)
        return time.monotonic()

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None
