#!/usr/bin/env python3
"""End-to-end cases of Lystrel: the built program in a real X server with a real window manager,
driven from outside as a person would drive it.

    run_e2e.py CASE --lystrel BIN --drag-source BIN [--drop-floor BIN] [--hello-world BIN]
               --artifacts DIR

Each case runs in its own Session (e2e_harness.py) and ends with exit status 0 (pass), 1 (fail)
or 77 (skipped, with the reason after SKIP). Screenshots of every window go to DIR.
"""

import argparse
import os
import re
import secrets
import select
import signal
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as h  # noqa: E402
from e2e_harness import Failure, expect_equal, log, read_bytes  # noqa: E402

TWIPS_PER_PIXEL = 15  # Qt's 96 DPI on X11

# Where the main window lands on a 1024 x 768 screen: width and height in twips / 3.2.
MAIN_FRAME_AT = (320, 240)
MAIN_CLIENT_TWIPS = (4335, 4455)

# Controls of the main window: left, top, width, height in twips of the client area.
MAIN = {
    "List1": (60, 450, 4245, 2985),
    "Save_playlist": (90, 3510, 885, 375),
    "Del_One": (1140, 3510, 855, 375),
    "dell_all": (2250, 3510, 855, 375),
    "Command1": (90, 3990, 1905, 375),
    "closebtm": (2250, 3990, 855, 375),
}
# Menu-bar entries, in pixels from the window's top-left corner (the bar is one line high).
MENU_SETTINGS = (22, 9)
MENU_HELP = (62, 9)

# The save confirmation: offset from the main window, and its buttons.
SAVED_OFFSET_TWIPS = (500, 2000)
SAVED = {"OKButton": (180, 480, 885, 375), "NoButton": (1320, 480, 855, 375),
         "CancelButton": (2400, 480, 1005, 375)}
# The progress window: offset from the main window.
FORM3_OFFSET_TWIPS = (1200, 3200)
# The About window: offset from the main window.
ABOUT_OFFSET_TWIPS = (1000, 1400)
# The settings window: offset from the main window, and the controls the cases use.
FORM2_OFFSET_TWIPS = (-250, 500)
FORM2 = {"ShowFront": (2760 + 120, 120 + 2280, 1815, 255), "Command1": (2760, 3120, 1095, 375),
         "Command2": (4080, 3120, 1095, 375),
         # the strip's font and background buttons, in Frame5 in Frame4
         "Command3": (2760 + 120 + 120, 120 + 360 + 360, 1095, 375),
         "Command4": (2760 + 120 + 1320, 120 + 360 + 360, 855, 375)}

DEFAULT_APPEARANCE = {
    "ListFont": "ＭＳ Ｐゴシック",
    "ListFontSize": "11",
    "ListFontColor": "-2147483641",
    "ListBGColor": "-2147483639",
    "ListFontItalic": "False",
    "PicBGColor": "-2147483639",
    "PicFontSize": "16",
    "PicFontColor": "-2147483641",
    "PicFontBold": "False",
    "PicFontItalic": "False",
    "PicFont": "ＭＳ Ｐゴシック",
    "DelDir": "0",
}

OPTIONS = None


def px(twips):
    return int(round(twips / TWIPS_PER_PIXEL))


def offset(origin, twips):
    """A window's place given in twips from the main window's outer corner, in pixels."""
    return (int(round((origin[0] * TWIPS_PER_PIXEL + twips[0]) / TWIPS_PER_PIXEL)),
            int(round((origin[1] * TWIPS_PER_PIXEL + twips[1]) / TWIPS_PER_PIXEL)))


def centre(place):
    left, top, width, height = place
    return px(left + width / 2), px(top + height / 2)


# --- the program ---------------------------------------------------------------------------


class Lystrel:
    """One running lystrel process and its main window."""

    def __init__(self, session, env=None):
        self.session = session
        self.process = session.spawn("lystrel", [OPTIONS.lystrel], env=env)
        self.main = session.wait_window("Lystrel", pid=self.process.pid, timeout=15)
        # The menu bar is the part of the window above the client area.
        height = session.info(self.main)["height"]
        self.menu_bar = height - px(MAIN_CLIENT_TWIPS[1])

    @property
    def pid(self):
        return self.process.pid

    def point(self, place):
        x, y = centre(place)
        return x, y + self.menu_bar

    def click(self, control):
        x, y = self.point(MAIN[control])
        self.session.click(self.main, x, y)

    def main_window(self, title=None, timeout=10):
        """The main window as it is now (a hide and show may re-create it)."""
        titles = [title] if title else ["Lystrel", "Lystrel *"]
        def find():
            for t in titles:
                found = self.session.windows(t, pid=self.pid)
                if found:
                    return found[0]
            return None
        self.main = self.session.poll(find, timeout, "the main window titled %s" % " or ".join(titles))
        return self.main

    def wait_title(self, title, timeout=10):
        try:
            self.session.poll(lambda: self.session.title(self.main) == title, timeout,
                              "the main window's caption %r" % title)
        except Failure as failure:
            raise Failure("%s; it reads %r" % (failure, self.session.title(self.main)))

    def wait_placed(self):
        """The frame reaches its computed place; gives the place."""
        seen = []
        def placed():
            seen.append(self.session.frame_origin(self.main))
            return seen[-1] == MAIN_FRAME_AT
        try:
            self.session.poll(placed, 5, "the main window's frame at %s" % (MAIN_FRAME_AT,))
        except Failure:
            raise Failure("the main window's frame stands at %s, not at %s" % (seen[-1], MAIN_FRAME_AT))
        return seen[-1]

    def other_window(self, timeout=10, what="a second window of the program", known=()):
        """A visible window of this process other than the main window and the known ones."""
        def find():
            others = [w for w in self.session.windows(pid=self.pid) if w != self.main and w not in known]
            return others[0] if others else None
        return self.session.poll(find, timeout, what)

    def wait_end(self, timeout=10, what="lystrel"):
        status = self.session.wait_exit(self.process, timeout, what)
        expect_equal(status, 0, "exit status of %s" % what)


def expect_program_icon(session, wid, what):
    """Every window shows the program's one 32 x 32 icon."""
    expect_equal(session.icon_sizes(wid), [(32, 32)], "the icon sizes of %s" % what)


ABOVE = "_NET_WM_STATE_ABOVE"
SKIP_TASKBAR = "_NET_WM_STATE_SKIP_TASKBAR"


def click_main_caption(session, app):
    """A click on the main window's caption, which no secondary window covers; the window manager
    makes the main window the active one."""
    session.click(app.main, px(MAIN_CLIENT_TWIPS[0]) // 3, -8)


def expect_secondary_window(session, wid, what, window_type):
    """A secondary window keeps its window type (the first of the types Qt gives) and has no
    taskbar entry: it carries _NET_WM_STATE_SKIP_TASKBAR once it is on the screen (asked for again
    right after each map)."""
    expect_equal(session.window_types(wid)[:1], [window_type], "the window type of %s" % what)
    try:
        session.poll(lambda: SKIP_TASKBAR in session.wm_state(wid), 2, "%s on %s" % (SKIP_TASKBAR, what))
    except Failure:
        raise Failure("%s has no %s (its state: %s)" % (what, SKIP_TASKBAR, sorted(session.wm_state(wid))))


# --- fixtures ------------------------------------------------------------------------------


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def register_recording_player(session):
    """A "player" that records how it was started, the desktop's default for M3U playlists.

    It is a shell script with a .desktop file in the session's XDG data folder, made the
    default for audio/x-mpegurl with xdg-mime. It writes its arguments (NUL-separated), its
    working directory and a copy of the file it was given, then renames the record into place,
    so a record that exists is complete.
    """
    apps = os.path.join(session.data, "applications")
    record = os.path.join(session.root, "player-record")
    script = os.path.join(session.data, "lystrel-e2e", "recording-player")
    write(script, ("#!/bin/sh\n"
                   "out='%s'\n"
                   "mkdir -p \"$out.tmp\"\n"
                   "printf '%%s\\0' \"$@\" > \"$out.tmp/args\"\n"
                   "pwd > \"$out.tmp/cwd\"\n"
                   "cp -- \"$1\" \"$out.tmp/copy\"\n"
                   "mv \"$out.tmp\" \"$out\"\n" % record).encode())
    os.chmod(script, 0o755)
    write(os.path.join(apps, "lystrel-e2e-player.desktop"),
          ("[Desktop Entry]\nType=Application\nName=Recording player\n"
           "Exec=%s %%f\nMimeType=audio/x-mpegurl;\nNoDisplay=true\n" % script).encode())
    session.tool(["xdg-mime", "default", "lystrel-e2e-player.desktop", "audio/x-mpegurl"])
    default = session.tool(["xdg-mime", "query", "default", "audio/x-mpegurl"]).strip()
    expect_equal(default, "lystrel-e2e-player.desktop", "xdg-mime's default for audio/x-mpegurl")
    return record


def read_record(record):
    args = read_bytes(os.path.join(record, "args")).split(b"\0")[:-1]
    return {
        "args": [a.decode() for a in args],
        "cwd": read_bytes(os.path.join(record, "cwd")).decode().rstrip("\n"),
        "copy": read_bytes(os.path.join(record, "copy")),
    }


def m3u(entries):
    """The bytes Lystrel writes for a list: every entry in UTF-8 followed by CR LF."""
    return b"".join(e.encode() + b"\r\n" for e in entries)


def drop_fixture(session):
    """Media files and a playlist in a folder whose name has a space and Japanese letters.

    Gives the paths in the order they are dropped and the entries the list must then hold.
    """
    folder = os.path.join(session.root, "ドロップ 素材")
    song = write(os.path.join(folder, "曲 1.mp3"), b"ID3")
    notes = write(os.path.join(folder, "notes.txt"), b"not media\n")
    playlist = write(os.path.join(folder, "mix.m3u"),
                     "#EXTM3U\r\n#EXTINF:215,Title\r\nsub/track-b.mp3\r\n"
                     "  /srv/music/absolute.ogg  \r\n日本語/歌.flac\nlast-line.wav".encode())
    loud = write(os.path.join(folder, "Loud.MP3"), b"ID3")
    clip = write(os.path.join(folder, "clip.mpeg"), b"\0\0\1\xba")
    dropped = [song, notes, playlist, loud, clip]
    expected = [song,
                os.path.join(folder, "sub/track-b.mp3"),
                "/srv/music/absolute.ogg",
                os.path.join(folder, "日本語/歌.flac"),
                os.path.join(folder, "last-line.wav"),
                loud,
                clip]
    return dropped, expected


class StructureWatch:
    """xev on one window, recording its map and unmap events while a drop runs."""

    def __init__(self, session, wid):
        self.path = os.path.join(session.logs, "xev-%x-%d.log" % (wid, len(session.children)))
        self.process = session.spawn("xev", ["stdbuf", "-oL", "xev", "-id", str(wid), "-event", "structure",
                                             "-event", "property"], stdout=open(self.path, "wb"))
        # xev listens once it reports a property change that we make on the window.
        def listening():
            session.tool(["xprop", "-id", str(wid), "-f", "_LYSTREL_E2E_PING", "8s", "-set",
                          "_LYSTREL_E2E_PING", "1"], check=False)
            return "_LYSTREL_E2E_PING" in self.text()
        session.poll(listening, 5, "xev to listen to the main window", interval=0.1)

    def text(self):
        with open(self.path, "rb") as f:
            return f.read().decode(errors="replace")

    def events(self):
        return [e for e in re.findall(r"^(\w+Notify) event", self.text(), re.M)
                if e in ("UnmapNotify", "MapNotify", "DestroyNotify")]

    def went_away_and_came_back(self):
        events = self.events()
        if "DestroyNotify" in events:  # the window was made anew; its successor is looked up
            return True
        return "UnmapNotify" in events and "MapNotify" in events[events.index("UnmapNotify"):]

    def stop(self):
        h.stop(self.process)


def drag(session, target_wid, target_xy, paths, release=None, uri_list=None):
    """Drags paths from our drag-source program onto target_xy of target_wid; gives the action
    the drop ended with. `release`, when given, releases the mouse button instead of xdotool.
    `uri_list`, when given, is the text/uri-list's bytes exactly as they are (paths unused)."""
    out_path = os.path.join(session.logs, "drag-source-%d.out" % len(session.children))
    files = paths
    if uri_list is not None:
        list_path = os.path.join(session.logs, "drag-source-%d.uris" % len(session.children))
        write(list_path, uri_list)
        files = ["--uri-list", list_path]
    elif len(paths) > 100:  # more than a command line holds: named in a file
        list_path = os.path.join(session.logs, "drag-source-%d.list" % len(session.children))
        write(list_path, "".join(p + "\n" for p in paths).encode())
        files = ["@" + list_path]
    source = session.spawn("drag-source", [OPTIONS.drag_source, "720", "40"] + files,
                           stdout=open(out_path, "wb"))

    def lines():
        with open(out_path, "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    window = session.wait_window("lystrel-e2e-drag-source", pid=source.pid)
    session.poll(lambda: "ready" in lines(), 5, "the drag source to be ready")
    session.tool(["xdotool", "mousemove", "--window", str(window), "80", "45"])
    session.tool(["xdotool", "mousedown", "1"])
    session.poll(lambda: "dragging" in lines(), 5, "the drag to start")

    start = session.info(window)
    start_xy = (start["x"] + 80, start["y"] + 45)
    target = session.info(target_wid)
    end_xy = (target["x"] + target_xy[0], target["y"] + target_xy[1])
    steps = 12
    for i in range(1, steps + 1):
        x = start_xy[0] + (end_xy[0] - start_xy[0]) * i // steps
        y = start_xy[1] + (end_xy[1] - start_xy[1]) * i // steps
        session.tool(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.02)

    # The target answers every position message; wiggle a pixel until it has answered here.
    wiggle = [0]
    def answered():
        actions = [l.split()[1] for l in lines() if l.startswith("action ")]
        if actions and actions[-1] != "ignore":
            return actions[-1]
        wiggle[0] ^= 1
        session.tool(["xdotool", "mousemove", str(end_xy[0] + wiggle[0]), str(end_xy[1])])
        return None
    session.poll(answered, 5, "the list to answer the drag", interval=0.05)
    if release:
        release()
    else:
        session.tool(["xdotool", "mouseup", "1"])
    session.poll(lambda: any(l.startswith("result ") for l in lines()), 10, "the drag to end")
    # The target fetches the data while it handles the drop and then tells the source.
    session.poll(lambda: "finished" in lines(), 15, "the list to take the dropped data")
    expect_equal(session.wait_exit(source, 5, "the drag source"), 0, "exit status of the drag source")
    return [l.split()[1] for l in lines() if l.startswith("result ")][0]


def drop_on_list(session, app, paths, at=None, uri_list=None):
    """Drops paths (or a text/uri-list of these bytes) on List1 (at its centre, or at the given
    point of the main window) and waits until the drop has been processed: the main window went
    away during the drop and came back, with the modified marker in its caption, its frame where
    it stood before."""
    frame_before = session.frame_origin(app.main)
    watch = StructureWatch(session, app.main)
    x, y = at if at else app.point(MAIN["List1"])
    action = drag(session, app.main, (x, y), paths, uri_list=uri_list)
    expect_equal(action, "copy", "the action the list took the drop with (never a move)")
    try:
        session.poll(watch.went_away_and_came_back, 15, "the main window to go away and come back")
    except Failure:
        raise Failure("the main window did not go away and come back during the drop "
                      "(its map events: %s)" % watch.events())
    finally:
        watch.stop()
    app.main_window("Lystrel *", timeout=15)
    expect_equal(session.frame_origin(app.main), frame_before,
                 "the main window's frame after the drop hid it and showed it again")


def send(session, app, send_file):
    """Presses リスト送信 until Lystrel.m3u is written.

    The display tick enables the button within 100 ms of a drop; from outside that is seen
    only by its effect, so a press that came too early is repeated."""
    def stamp():
        try:
            return os.stat(send_file).st_mtime_ns, os.stat(send_file).st_ino
        except FileNotFoundError:
            return None
    before = stamp()
    for attempt in range(5):
        app.click("Command1")
        try:
            session.poll(lambda: stamp() != before, 1.0, "Lystrel.m3u to be written")
            return
        except Failure:
            log("リスト送信 had no effect yet (attempt %d)" % (attempt + 1))
    raise Failure("リスト送信 wrote no Lystrel.m3u")


def parse_ini(path):
    """The [Propaty] group of a QSettings INI file, values decoded."""
    values = {}
    group = None
    with open(path, "rb") as f:
        for raw in f.read().decode().splitlines():
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                group = line[1:-1]
                continue
            if group != "Propaty" or "=" not in line:
                continue
            key, value = line.split("=", 1)
            values[key.strip()] = decode_ini_value(value.strip())
    return values


def decode_ini_value(text):
    out, quoted, i = [], False, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            quoted = not quoted
        elif c == "\\" and i + 1 < len(text):
            i += 1
            n = text[i]
            if n == "x":
                j = i + 1
                while j < len(text) and j < i + 5 and text[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(text[i + 1:j], 16)))
                i = j - 1
            else:
                out.append({"n": "\n", "t": "\t", "r": "\r", "0": "\0"}.get(n, n))
        elif c == "," and not quoted:
            out.append(", ")
            while i + 1 < len(text) and text[i + 1] == " ":
                i += 1
        else:
            out.append(c)
        i += 1
    return "".join(out)


def snapshot(*folders):
    """Every file under the folders with its size and modification time."""
    files = {}
    for folder in folders:
        for base, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(base, name)
                st = os.lstat(path)
                files[path] = (st.st_size, st.st_mtime_ns)
    return files


# --- the cases -----------------------------------------------------------------------------


def case_startup(session):
    """Placement on a 1024 x 768 screen, the window's look, and a second start while it runs."""
    app = Lystrel(session)
    at = app.wait_placed()
    log("main window frame at", at)
    expect_program_icon(session, app.main, "the main window")
    session.screenshot("main")
    before = snapshot(session.config, session.data, session.work, session.home)
    state_before = session.wm_state(app.main)

    started = time.monotonic()
    second = session.spawn("lystrel-second", [OPTIONS.lystrel])
    status = session.wait_exit(second, 5, "the second start")
    took = time.monotonic() - started
    log("the second start ended with status %d after %.2f s" % (status, took))
    expect_equal(status, 0, "exit status of the second start")
    if took > 2.0:
        raise Failure("the second start took %.2f s to end" % took)
    expect_equal(session.windows("Lystrel"), [app.main], "the windows titled Lystrel")
    expect_equal(snapshot(session.config, session.data, session.work, session.home), before,
                 "files after the second start")
    if app.process.poll() is not None:
        raise Failure("the first instance ended when the second started")
    expect_equal(session.frame_origin(app.main), MAIN_FRAME_AT, "the first window's frame")
    expect_equal(session.wm_state(app.main), state_before, "the first window's state")


def case_drop_send(session):
    """A real drop of files and a playlist, リスト送信 to the desktop's player, and a drop that
    fails in the middle."""
    record = register_recording_player(session)
    app = Lystrel(session)
    main_at = app.wait_placed()
    dropped, expected = drop_fixture(session)
    drop_on_list(session, app, dropped)
    session.screenshot("main-after-drop")

    send_file = os.path.join(session.work, "Lystrel.m3u")
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started")
    expect_equal(read_bytes(send_file), m3u(expected), "bytes of Lystrel.m3u")
    player = read_record(record)
    expect_equal(player["args"], [send_file], "the player's arguments")
    expect_equal(player["copy"], m3u(expected), "the file as the player read it")

    # An empty playlist fails while the progress window is up; the message ends the drop and
    # the main window comes back with the list as it was.
    empty = write(os.path.join(session.root, "empty.m3u"), b"")
    watch = StructureWatch(session, app.main)
    action = drag(session, app.main, app.point(MAIN["List1"]), [empty])
    expect_equal(action, "copy", "the action of the second drop")
    message = session.wait_window("不正処理", pid=app.pid)
    progress = session.wait_window("リストファイル読み込み中", pid=app.pid, timeout=3)
    expect_equal(session.frame_origin(progress), offset(main_at, FORM3_OFFSET_TWIPS),
                 "the place of the progress window")
    expect_program_icon(session, progress, "the progress window")
    expect_secondary_window(session, progress, "the progress window", "_NET_WM_WINDOW_TYPE_UTILITY")
    expect_program_icon(session, message, "the failure message")
    if session.is_viewable(app.main):
        raise Failure("the main window is on the screen while the failed drop shows its message")
    session.screenshot("progress-and-failure-message")
    session.activate(message)
    session.key("Return")
    session.wait_no_window("不正処理", pid=app.pid)
    session.wait_no_window("リストファイル読み込み中", pid=app.pid)
    app.main_window("Lystrel *")
    watch.stop()

    os.rename(record, record + ".first")
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started again")
    expect_equal(read_bytes(send_file), m3u(expected), "Lystrel.m3u after the failed drop and a second send")

    # 全て削除 asks first; はい (the default, Enter) empties the list, so the next drop and send
    # give only the new file.
    app.click("dell_all")
    question = session.wait_window("削除確認", pid=app.pid)
    expect_program_icon(session, question, "削除確認")
    session.screenshot("delete-all-question")
    session.activate(question)
    session.key("Return")
    session.wait_no_window("削除確認", pid=app.pid)
    drop_on_list(session, app, [dropped[0]])
    os.rename(record, record + ".second")
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started a third time")
    expect_equal(read_bytes(send_file), m3u([dropped[0]]), "Lystrel.m3u after 全て削除 and a new drop")


def case_save(session):
    """保存 through the real save dialog with a name typed without extension; later 終了,
    はい and the same dialog, which ends the program once the file is written."""
    register_recording_player(session)
    app = Lystrel(session)
    app.wait_placed()
    folder = os.path.join(session.root, "media")
    entries = [write(os.path.join(folder, "one.mp3"), b"ID3"), write(os.path.join(folder, "two.wav"), b"RIFF")]
    drop_on_list(session, app, entries)
    os.makedirs(os.path.join(session.work, "saved"))

    app.click("Save_playlist")
    dialog = app.other_window(what="the save dialog")
    log("save dialog titled %r" % session.title(dialog))
    expect_program_icon(session, dialog, "the save dialog")
    session.activate(dialog)
    session.screenshot("save-dialog")
    # The dialog opens in the working directory with the name 無題 selected; the typed name
    # replaces it.
    session.key("ctrl+a")
    session.type_text("saved/mylist")
    session.key("Return")
    saved = os.path.join(session.work, "saved", "mylist.m3u")
    session.poll(lambda: os.path.exists(saved), 10, "the file saved/mylist.m3u")
    app.wait_title("Lystrel")
    expect_equal(read_bytes(saved), m3u(entries), "bytes of the saved file")
    expect_equal(os.path.exists(os.path.join(session.work, "saved", "mylist")), False,
                 "a file saved/mylist without extension")

    # The dialog leaves the working directory alone: the send file lands where it did before.
    send_file = os.path.join(session.work, "Lystrel.m3u")
    send(session, app, send_file)
    expect_equal(os.path.exists(os.path.join(session.work, "saved", "Lystrel.m3u")), False,
                 "Lystrel.m3u in the folder of the save")

    # A new drop changes the list again; 終了 asks, はい saves through the same dialog and the
    # program ends after the file is written.
    third = write(os.path.join(folder, "three.mid"), b"MThd")
    drop_on_list(session, app, [third])
    app.click("closebtm")
    question = session.wait_window("保存確認", pid=app.pid)
    session.click(question, *centre(SAVED["OKButton"]))
    dialog = app.other_window(what="the save dialog after はい")
    session.activate(dialog)
    session.key("ctrl+a")
    session.type_text("closing")
    session.key("Return")
    app.wait_end(10, "lystrel after はい and a save")
    expect_equal(read_bytes(os.path.join(session.work, "closing.m3u")), m3u(entries + [third]),
                 "bytes of the file saved from 保存確認")


def case_close(session):
    """終了 with a changed list, 保存確認 with キャンセル and then いいえ, and the settings file
    afterwards."""
    app = Lystrel(session)
    main_at = app.wait_placed()
    entry = write(os.path.join(session.root, "media", "song.mp3"), b"ID3")
    drop_on_list(session, app, [entry])

    app.click("closebtm")
    question = session.wait_window("保存確認", pid=app.pid)
    if app.process.poll() is not None:
        raise Failure("the program ended instead of asking")
    expect_equal(session.frame_origin(question), offset(main_at, SAVED_OFFSET_TWIPS), "the frame of 保存確認")
    expect_secondary_window(session, question, "保存確認", "_NET_WM_WINDOW_TYPE_UTILITY")
    expect_equal(session.title(app.main), "Lystrel *", "the main window's caption while asking")
    expect_program_icon(session, question, "保存確認")
    session.screenshot("save-confirmation")
    # キャンセル returns to the running program; the next 終了 asks again.
    session.click(question, *centre(SAVED["CancelButton"]))
    session.wait_no_window("保存確認", pid=app.pid)
    if app.process.poll() is not None:
        raise Failure("the program ended after キャンセル")
    expect_equal(session.title(app.main), "Lystrel *", "the main window's caption after キャンセル")
    expect_equal(session.frame_origin(app.main), main_at, "the main window's frame after キャンセル")
    app.click("closebtm")
    question = session.wait_window("保存確認", pid=app.pid)
    expect_equal(session.frame_origin(question), offset(main_at, SAVED_OFFSET_TWIPS), "the frame of 保存確認 again")
    expect_secondary_window(session, question, "保存確認 asked again", "_NET_WM_WINDOW_TYPE_UTILITY")
    session.click(question, *centre(SAVED["NoButton"]))
    app.wait_end(10, "lystrel after いいえ")

    values = parse_ini(session.settings_file())
    for key, value in DEFAULT_APPEARANCE.items():
        expect_equal(values.get(key), value, "the stored %s" % key)
    expect_equal("ListFontBold" in values, False, "a stored ListFontBold")
    playlists = [n for n in os.listdir(session.work) if n.endswith(".m3u")]
    expect_equal(playlists, [], "playlists written by いいえ")


def case_settings(session):
    """設定 has no taskbar entry and keeps itself in front; 常に手前に表示 checked, OK: the window
    manager keeps the main window above, and the main window stays where it stands through OK
    and the first drop after it (the first hide and show with the new state). 設定 opened again
    is out of the taskbar again and above now too."""
    app = Lystrel(session)
    main_at = app.wait_placed()
    if ABOVE in session.wm_state(app.main):
        raise Failure("the main window is above others before 常に手前に表示 was chosen")
    if SKIP_TASKBAR in session.wm_state(app.main):
        raise Failure("the main window is left out of the taskbar")

    session.click(app.main, *MENU_SETTINGS)
    form2 = session.wait_window("設定", pid=app.pid)
    form2_at = offset(main_at, FORM2_OFFSET_TWIPS)
    expect_equal(session.frame_origin(form2), form2_at, "the frame of 設定")
    expect_secondary_window(session, form2, "設定", "_NET_WM_WINDOW_TYPE_DIALOG")
    session.poll(lambda: session.active_window() == form2, 5, "設定 to be the active window")
    expect_program_icon(session, form2, "設定")
    session.screenshot("settings")
    # A click on the main window (its caption: 設定 covers the middle of it) brings 設定 back in
    # front, where it stood.
    click_main_caption(session, app)
    session.poll(lambda: session.active_window() == form2, 5, "設定 to be active again after a click on Main")
    expect_equal(session.frame_origin(form2), form2_at, "the frame of 設定 after it came back in front")
    # The strip's pickers, each left with Esc: they open over the settings window.
    for button, name in (("Command3", "font-picker"), ("Command4", "colour-picker")):
        session.click(form2, *centre(FORM2[button]))
        picker = app.other_window(what="the picker of %s" % button, known=(form2,))
        log("%s titled %r" % (name, session.title(picker)))
        expect_program_icon(session, picker, "the %s" % name)
        session.screenshot(name)
        session.activate(picker)
        session.key("Escape")
        session.poll(lambda: picker not in session.windows(pid=app.pid), 5, "the %s to close" % name)
    left, top, width, height = FORM2["ShowFront"]
    session.click(form2, px(left) + 8, px(top + height / 2))
    session.click(form2, *centre(FORM2["Command1"]))
    session.wait_no_window("設定", pid=app.pid)
    session.poll(lambda: ABOVE in session.wm_state(app.main), 5, "%s on the main window" % ABOVE)
    expect_equal(session.frame_origin(app.main), main_at, "the main window's frame after 設定 → OK")
    session.screenshot("main-topmost")
    song = write(os.path.join(session.root, "media", "song.mp3"), b"ID3")
    drop_on_list(session, app, [song])
    session.poll(lambda: ABOVE in session.wm_state(app.main), 1.0, "%s after the first drop" % ABOVE)

    session.click(app.main, *MENU_SETTINGS)
    form2 = session.wait_window("設定", pid=app.pid)
    expect_equal(session.frame_origin(form2), form2_at, "the frame of 設定 opened again")
    expect_secondary_window(session, form2, "設定 opened again", "_NET_WM_WINDOW_TYPE_DIALOG")
    session.poll(lambda: ABOVE in session.wm_state(form2), 5, "%s on 設定 opened again" % ABOVE)
    session.screenshot("settings-again")
    session.click(form2, *centre(FORM2["Command2"]))
    session.wait_no_window("設定", pid=app.pid)

    # The choice is stored and the next start is above from the beginning. The drop changed the
    # list, so 終了 asks first; 保存確認 is above and out of the taskbar too.
    app.click("closebtm")
    question = session.wait_window("保存確認", pid=app.pid)
    expect_secondary_window(session, question, "保存確認", "_NET_WM_WINDOW_TYPE_UTILITY")
    session.poll(lambda: ABOVE in session.wm_state(question), 5, "%s on 保存確認" % ABOVE)
    session.click(question, *centre(SAVED["NoButton"]))
    app.wait_end(10, "lystrel after いいえ")
    expect_equal(parse_ini(session.settings_file()).get("ShowFront"), "1", "the stored ShowFront")
    again = Lystrel(session)
    again.wait_placed()
    session.poll(lambda: ABOVE in session.wm_state(again.main), 5, "%s on the main window of the next start" % ABOVE)


def wm_gravity(session, wid):
    """The window gravity in a window's WM_NORMAL_HINTS: how the window manager reads its position
    (NorthWest: the frame's corner; Static: the client area's) when it frames it at the next map."""
    out = session.tool(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], check=False)
    match = re.search(r"window gravity:\s*(\w+)", out)
    return match.group(1) if match else None


def moved_back_by_its_frame(session, wid, placed, what):
    """Another program moves the window (a ConfigureRequest to the window manager, as a pager
    sends); the program puts it back where it was placed, and tells the window manager the
    window's position as it did when the window was first shown. A move back with a client
    position instead made openbox keep the old reference point under the new gravity, which
    framed the window a frame's size away at its next hide and show."""
    gravity = wm_gravity(session, wid)
    expect_equal(gravity, "NorthWest", "the window gravity of %s as shown" % what)
    client = session.info(wid)
    watch = StructureWatch(session, wid)
    try:
        session.tool(["xdotool", "windowmove", str(wid), str(client["x"] + 60), str(client["y"] + 40)])
        # The window manager tells the client where it went (a synthetic ConfigureNotify).
        def went_away():
            places = re.findall(r"^ConfigureNotify event, serial \d+, synthetic YES.*\n.*\((-?\d+),(-?\d+)\)",
                                watch.text(), re.M)
            return any((int(x), int(y)) != (client["x"], client["y"]) for x, y in places)
        session.poll(went_away, 5, "%s to be moved from outside" % what)
        seen = []
        def back():
            try:
                seen.append(session.frame_origin(wid))
            except Failure as moving:
                # While the window manager moves the frame, its extents and the frame window
                # may be read from two different moments: look again.
                seen.append(str(moving))
                return False
            return seen[-1] == placed
        try:
            session.poll(back, 5, "%s to be put back" % what)
        except Failure:
            raise Failure("%s was moved from outside and stands at %s, not back at %s"
                          % (what, seen[-1] if seen else "an unknown place", placed))
    finally:
        watch.stop()
    expect_equal(wm_gravity(session, wid), gravity, "the window gravity of %s after it was put back" % what)


def case_about(session):
    """ヘルプ → バージョン情報 shows the About window beside the main window, out of the taskbar,
    kept in front and put back when moved; Esc closes it, and opened again it is out of the
    taskbar again."""
    app = Lystrel(session)
    main_at = app.wait_placed()
    about_at = offset(main_at, ABOUT_OFFSET_TWIPS)
    for opening in ("first", "second"):
        session.click(app.main, *MENU_HELP)
        session.poll(lambda: session.popups(app.pid), 5, "the ヘルプ menu to open")
        if opening == "first":
            session.screenshot("help-menu")
        session.key("Down", "Return")
        about = app.other_window(what="the About window")
        log("About window titled %r" % session.title(about))
        expect_equal(session.frame_origin(about), about_at, "the frame of the About window (%s opening)" % opening)
        expect_secondary_window(session, about, "the About window (%s opening)" % opening,
                                "_NET_WM_WINDOW_TYPE_DIALOG")
        if opening == "first":
            expect_program_icon(session, about, "the About window")
            session.screenshot("about")
            # A click on the main window brings it back in front, where it stood.
            click_main_caption(session, app)
            session.poll(lambda: session.active_window() == about, 5, "the About window to be active again")
            expect_equal(session.frame_origin(about), about_at, "the frame of the About window back in front")
            # The window cannot be moved: a move from outside is undone.
            moved_back_by_its_frame(session, about, about_at, "the About window")
        session.activate(about)
        session.key("Escape")
        session.poll(lambda: about not in session.windows(pid=app.pid), 5, "the About window to close")


def scratch_tmpfs(folder, size):
    """A small tmpfs at folder, in a mount namespace of this driver's own (so nothing outside
    sees it and it goes with the run); the programs started afterwards see it. Needs root;
    Skipped where it cannot be had. Gives a function that unmounts it."""
    import ctypes
    if os.geteuid() != 0:
        raise h.Skipped("mounting a small tmpfs needs root")
    libc = ctypes.CDLL(None, use_errno=True)
    CLONE_NEWNS, MS_REC, MS_PRIVATE, MNT_DETACH = 0x00020000, 0x4000, 1 << 18, 2
    if libc.unshare(CLONE_NEWNS) != 0:
        raise h.Skipped("no mount namespace of our own: %s" % os.strerror(ctypes.get_errno()))
    if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        raise h.Skipped("mounts cannot be made private: %s" % os.strerror(ctypes.get_errno()))
    os.makedirs(folder, exist_ok=True)
    if libc.mount(b"lystrel-e2e", os.fsencode(folder), b"tmpfs", 0, ("size=%s,mode=0755" % size).encode()) != 0:
        raise h.Skipped("no tmpfs can be mounted: %s" % os.strerror(ctypes.get_errno()))
    return lambda: libc.umount2(os.fsencode(folder), MNT_DETACH)


def fill_leaving(folder, free):
    """Fills the file system of folder up, leaving `free` bytes (whole 4 KiB pages) free."""
    spacer = write(os.path.join(folder, ".spacer"), b"s" * free)
    with open(os.path.join(folder, ".filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"f" * 4096)
        except OSError as error:
            if error.errno != 28:  # ENOSPC
                raise
        try:
            while True:
                filler.write(b"f")
        except OSError:
            pass
    os.remove(spacer)


def case_send_special(session):
    """リスト送信 with Lystrel.m3u a symbolic link to the user's ~/.bashrc: the link is replaced
    by the list, ~/.bashrc keeps its bytes. Then Lystrel.m3u a named pipe: the send is refused
    at once with リスト送信エラー, the program goes on and the player is not started."""
    record = register_recording_player(session)
    app = Lystrel(session)
    app.wait_placed()
    dropped, expected = drop_fixture(session)
    drop_on_list(session, app, dropped)

    bashrc = write(os.path.join(session.home, ".bashrc"), b"# the user's shell settings\nalias ll='ls -l'\n")
    send_file = os.path.join(session.work, "Lystrel.m3u")
    os.symlink(bashrc, send_file)
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started")
    expect_equal(os.path.islink(send_file), False, "Lystrel.m3u still a link after the send")
    expect_equal(read_bytes(send_file), m3u(expected), "bytes of Lystrel.m3u")
    expect_equal(read_bytes(bashrc), b"# the user's shell settings\nalias ll='ls -l'\n", "bytes of ~/.bashrc")
    expect_equal(read_record(record)["args"], [send_file], "the player's arguments")
    expect_equal(sorted(os.listdir(session.work)), ["Lystrel.m3u"], "the files in the working directory")

    os.rename(record, record + ".first")
    os.remove(send_file)
    os.mkfifo(send_file)
    started = time.monotonic()
    app.click("Command1")
    message = session.wait_window("リスト送信エラー", pid=app.pid, timeout=5)
    log("リスト送信エラー after %.2f s" % (time.monotonic() - started))
    session.screenshot("send-onto-a-named-pipe")
    session.activate(message)
    session.key("Return")
    session.wait_no_window("リスト送信エラー", pid=app.pid)
    expect_equal(stat.S_ISFIFO(os.lstat(send_file).st_mode), True, "Lystrel.m3u a named pipe after the send")
    time.sleep(1)
    expect_equal(os.path.exists(record), False, "a player started for the failed send")
    expect_equal(sorted(os.listdir(session.work)), ["Lystrel.m3u"], "the files in the working directory")
    if app.process.poll() is not None:
        raise Failure("the program ended after the failed send")


def case_save_full_disk(session):
    """保存 of a list of about 8 KB, through the real dialog, over a larger file on a nearly full
    small tmpfs: 保存エラー, the old file keeps every byte, the caption keeps its "*"."""
    full = os.path.join(session.work, "full")
    unmount = scratch_tmpfs(full, "64k")
    try:
        old = m3u(["/old/list/entry %04d.mp3" % i for i in range(500)])  # about 13 KB
        saved = write(os.path.join(full, "mylist.m3u"), old)
        fill_leaving(full, 4096)
        entries = ["/srv/music/%s %02d.mp3" % ("x" * 120, i) for i in range(60)]  # about 8.3 KB
        playlist = write(os.path.join(session.root, "big.m3u"), m3u(entries))
        app = Lystrel(session)
        app.wait_placed()
        drop_on_list(session, app, [playlist])

        app.click("Save_playlist")
        dialog = app.other_window(what="the save dialog")
        session.activate(dialog)
        session.key("ctrl+a")
        session.type_text("full/mylist.m3u")
        session.key("Return")
        # The dialog asks before it replaces a file; y is its Yes.
        question = app.other_window(what="the dialog's replace question", known=(dialog,))
        session.activate(question)
        session.key("y")
        message = session.wait_window("保存エラー", pid=app.pid, timeout=10)
        session.screenshot("save-onto-a-full-disk")
        session.activate(message)
        session.key("Return")
        session.wait_no_window("保存エラー", pid=app.pid)
        app.main_window()
        app.wait_title("Lystrel *")
        expect_equal(read_bytes(saved), old, "bytes of mylist.m3u after the failed save")
        expect_equal(sorted(os.listdir(full)), [".filler", "mylist.m3u"], "the files on the full disk")
        if app.process.poll() is not None:
            raise Failure("the program ended after the failed save")
        app.click("closebtm")  # the list is still unsaved: the program asks
        session.wait_window("保存確認", pid=app.pid)
    finally:
        for _, process in session.children:  # nothing may hold the mount when it goes
            h.stop(process)
        unmount()


def save_through_dialog(session, app, typed):
    """Clicks 保存 and types `typed` (in pieces, so that no xdotool call runs long) into the save
    dialog, then Return."""
    app.click("Save_playlist")
    dialog = app.other_window(what="the save dialog")
    session.activate(dialog)
    session.key("ctrl+a")
    for start in range(0, len(typed), 64):
        session.type_text(typed[start:start + 64])
    session.key("Return")
    return dialog


def case_save_long_name(session):
    """保存 through the real dialog to a name of 255 bytes on a tmpfs holding what a killed save
    left there (a file of the program's temporary name): the list lands under the long name, the
    leftover is gone and a file of a near name is kept."""
    folder = os.path.join(session.work, "long")
    unmount = scratch_tmpfs(folder, "1m")
    try:
        leftover = write(os.path.join(folder, ".Lystrel-Ab3dE9"), b"/killed/save.mp3\r\n")
        kept = write(os.path.join(folder, "Lystrel-Ab3dE9"), b"not a temporary file of ours")
        app = Lystrel(session)
        app.wait_placed()
        dropped, expected = drop_fixture(session)
        drop_on_list(session, app, dropped)

        name = "a" * 251 + ".m3u"
        save_through_dialog(session, app, "long/" + name)
        saved = os.path.join(folder, name)
        session.poll(lambda: os.path.exists(saved), 20, "the file with the 255-byte name")
        app.wait_title("Lystrel")
        expect_equal(read_bytes(saved), m3u(expected), "bytes of the saved file")
        expect_equal(sorted(os.listdir(folder)), sorted([name, os.path.basename(kept)]),
                     "the files beside the saved one")
        expect_equal(os.path.exists(leftover), False, "the leftover of a killed save")

        if app.process.poll() is not None:
            raise Failure("the program ended after the save")
    finally:
        for _, process in session.children:  # nothing may hold the mount when it goes
            h.stop(process)
        unmount()


def twenty_drops(session, app, song, above):
    """20 one-file drops in a row, each of which hides the main window and shows it again: its
    frame stays where it stood (drop_on_list checks it at every drop), and it is above other
    windows after each drop exactly when `above`."""
    # The program checks a freshly placed frame for its first two seconds and would put back a
    # window moved then; a user's drops come later.
    time.sleep(2.5)
    first = app.main
    lost = []
    for drop in range(1, 21):
        drop_on_list(session, app, [song])
        if not above:
            if ABOVE in session.wm_state(app.main):
                raise Failure("the main window is above others after drop %d without 常に手前に表示" % drop)
            continue
        try:
            # Asked for again as soon as the window is mapped again: a moment after it reappears.
            session.poll(lambda: ABOVE in session.wm_state(app.main), 1.0, ABOVE)
        except Failure:
            lost.append(drop)
            log("drop %d: the main window lost %s (state %s)" % (drop, ABOVE, session.wm_state(app.main)))
    if lost:
        raise Failure("the main window lost %s after drops %s of 20" % (ABOVE, lost))
    time.sleep(0.5)  # a late move would show now
    expect_equal(session.frame_origin(app.main), MAIN_FRAME_AT, "the main window's frame after 20 drops")
    log("20 drops with ShowFront %d: the frame at %s, %s" %
        (above, MAIN_FRAME_AT, "the same X window" if app.main == first else "a new X window"))


def case_topmost_drops(session):
    """20 one-file drops in a row with 常に手前に表示 stored: the main window stays above and
    stays where it was placed; 設定 → OK gives the state back when the window manager has lost
    it, and unchecked it takes it away, each without moving the window, also at the next drop.
    Then 20 drops after a start without it: the window stays where it was placed and is never
    above."""
    write(session.settings_file(), b"[Propaty]\nShowFront=1\n")
    app = Lystrel(session)
    app.wait_placed()
    session.poll(lambda: ABOVE in session.wm_state(app.main), 5, "%s on the main window at start" % ABOVE)
    song = write(os.path.join(session.root, "media", "song.mp3"), b"ID3")
    twenty_drops(session, app, song, above=True)

    # Another program takes the state away; 設定 → OK with the box still checked brings it back,
    # although the program itself never switched it off.
    session.change_wm_state(app.main, False, ABOVE)
    session.poll(lambda: ABOVE not in session.wm_state(app.main), 5, "%s to be removed from outside" % ABOVE)
    session.click(app.main, *MENU_SETTINGS)
    form2 = session.wait_window("設定", pid=app.pid)
    session.click(form2, *centre(FORM2["Command1"]))
    session.wait_no_window("設定", pid=app.pid)
    session.poll(lambda: ABOVE in session.wm_state(app.main), 5, "%s on the main window after 設定 → OK" % ABOVE)
    expect_equal(session.frame_origin(app.main), MAIN_FRAME_AT, "the main window's frame after 設定 → OK")
    drop_on_list(session, app, [song])
    session.poll(lambda: ABOVE in session.wm_state(app.main), 1.0, "%s after the drop that followed OK" % ABOVE)

    # 常に手前に表示 unchecked, OK: the main window is above no more, in place, also after a drop.
    session.click(app.main, *MENU_SETTINGS)
    form2 = session.wait_window("設定", pid=app.pid)
    left, top, width, height = FORM2["ShowFront"]
    session.click(form2, px(left) + 8, px(top + height / 2))
    session.click(form2, *centre(FORM2["Command1"]))
    session.wait_no_window("設定", pid=app.pid)
    session.poll(lambda: ABOVE not in session.wm_state(app.main), 5, "%s to go after unchecking it" % ABOVE)
    expect_equal(session.frame_origin(app.main), MAIN_FRAME_AT, "the main window's frame after unchecking")
    drop_on_list(session, app, [song])
    if ABOVE in session.wm_state(app.main):
        raise Failure("the main window is above others after a drop once 常に手前に表示 was unchecked")

    # Without 常に手前に表示: いいえ ends the program, the next start reads ShowFront 0.
    app.click("closebtm")
    question = session.wait_window("保存確認", pid=app.pid)
    session.click(question, *centre(SAVED["NoButton"]))
    app.wait_end(10, "lystrel after いいえ")
    write(session.settings_file(), b"[Propaty]\nShowFront=0\n")
    app = Lystrel(session)
    app.wait_placed()
    if ABOVE in session.wm_state(app.main):
        raise Failure("the main window is above others at start with ShowFront 0")
    twenty_drops(session, app, song, above=False)


def case_list_display(session):
    """The list shows a long entry whole with a horizontal scroll bar, a drop on its vertical
    scroll bar appends the file like a drop on its rows, and rows chosen with the keyboard are
    the ones 削除 and the Delete key in the list delete."""
    record = register_recording_player(session)
    app = Lystrel(session)
    app.wait_placed()
    folder = os.path.join(session.root, "media")
    long_name = "とても長い名前の曲 " + "abcdefghij" * 12 + " end.mp3"
    entries = ["/music/%02d.mp3" % i for i in range(40)]
    entries[3] = "/music/" + long_name
    playlist = write(os.path.join(folder, "many.m3u"), m3u(entries))
    drop_on_list(session, app, [playlist])
    session.screenshot("main-long-entry")

    # The vertical scroll bar stands at the list's right edge, inside its frame.
    left, top, width, height = MAIN["List1"]
    bar = (px(left + width) - 8, px(top + height / 2) + app.menu_bar)
    extra = write(os.path.join(folder, "on the scroll bar.mp3"), b"ID3")
    drop_on_list(session, app, [extra], at=bar)
    send_file = os.path.join(session.work, "Lystrel.m3u")
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started")
    expect_equal(read_bytes(send_file), m3u(entries + [extra]), "bytes of Lystrel.m3u after the scroll-bar drop")

    # Rows chosen with the keyboard, as a user does: a click on the list gives it the focus,
    # Home and Down make row 5 the only one selected, Shift+Down takes rows 6 to 8 with it, and
    # 削除 deletes those four; then End and Shift+Up choose the last three rows, and Delete
    # deletes them.
    listed = entries + [extra]
    session.activate(app.main)
    app.click("List1")
    session.key("Home", "Down", "Down", "Down", "Down", "Down", "shift+Down", "shift+Down", "shift+Down")
    app.click("Del_One")
    app.click("List1")
    session.key("End", "shift+Up", "shift+Up")
    session.screenshot("last-rows-selected")
    session.key("Delete")  # in the list: as 削除
    os.rename(record, record + ".first")
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started again")
    expect_equal(read_bytes(send_file), m3u(listed[:5] + listed[9:-3]),
                 "Lystrel.m3u after deleting rows chosen with the keyboard")


def count_label_rect(session, app):
    """Where the count label Label2 stands on the screen: x, y, width, height in pixels."""
    left, top, width, height = 3330, 3900, 855, 345
    client = session.info(app.main_window())
    return client["x"] + px(left), client["y"] + app.menu_bar + px(top), px(width), px(height)


def timed_drop(session, target_wid, target_xy, xdirect, paths, rect, before):
    """Drops paths at target_xy of the window target_wid and watches the count label's pixels
    (rect) from the release of the mouse button on, until they have stood still for a second
    after changing from `before`, which they must show when the button is released. Gives the
    pixels the label ends with, the time from the release to the moment they first showed (ms),
    and the median interval between two looks (ms)."""
    seen = []  # (time, pixels) whenever the pixels changed

    def release_and_watch():
        session.poll(lambda: xdirect.pixels(*rect) == before, 5, "the count label to show its start")
        released = xdirect.release_button()
        looks = [released]
        last = None
        deadline = released + 30
        while True:
            now = time.monotonic()
            pixels = xdirect.pixels(*rect)
            looks.append(now)
            if pixels != last:
                seen.append((now, pixels))
                last = pixels
            if pixels != before and now - seen[-1][0] >= 1.0:
                break
            if now > deadline:
                break
            time.sleep(0.0005)
        seen.insert(0, (released, None))
        intervals = sorted(b - a for a, b in zip(looks[1:], looks[2:]))
        seen.append(intervals[len(intervals) // 2] if intervals else 0.0)

    action = drag(session, target_wid, target_xy, paths, release=release_and_watch)
    expect_equal(action, "copy", "the action the drop was taken with")
    interval = seen.pop()
    released = seen.pop(0)[0]
    final_time, final = seen[-1]
    if final == before:
        raise Failure("the count label never changed in 30 s after the drop")
    return final, (final_time - released) * 1000.0, interval * 1000.0


# The floors of drop_timing: name, parts, and where the frame's top-left corner stands: the bare
# one right of the main window and below the drag source (drag() puts it at 720, 40), the others
# left of the main window, each progress window clear of the other windows.
DROP_FLOORS = (("floor", (), (650, 405)),
               ("floor with progress", ("progress",), (10, 20)),
               ("floor with progress, list and tick", ("progress", "list", "tick"), (10, 405)))


class DropFloor:
    """An on-screen floor of drop_timing (drop_floor.cpp): a window of the main window's size
    that takes the same drop, hides itself, does the least work with plain C++ and Qt, shows
    itself and draws the count in a label where the main window has its count label. With
    parts, it also has what Lystrel must show: "progress", a progress window of Form3's size and
    place shown while the drop is read; "list", a list view of the entries at List1's place;
    "tick", a 100 ms timer that sets the label to the count, off while a drop is read."""

    def __init__(self, session, app, name, at, parts=()):
        if not OPTIONS.drop_floor:
            raise Failure("drop_timing needs the floor program: --drop-floor BIN")
        self.session = session
        self.name = name
        self.slug = re.sub(r"[^a-z0-9]+", "-", name)
        self.out_path = os.path.join(session.logs, "%s.out" % self.slug)
        main = session.info(app.main_window())
        label = (3330, 3900, 855, 345)  # Label2, in twips of the main window's client area
        figures = list(at) + [main["width"], main["height"], px(label[0]),
                              px(label[1]) + app.menu_bar, px(label[2]), px(label[3])]
        extra = []
        if "progress" in parts:
            extra += ["--progress"] + [str(px(t)) for t in FORM3_OFFSET_TWIPS]
        if "list" in parts:
            left, top, width, height = MAIN["List1"]
            extra += ["--list", str(px(left)), str(px(top) + app.menu_bar), str(px(width)), str(px(height))]
        if "tick" in parts:
            extra += ["--tick"]
        self.process = session.spawn(self.slug, [OPTIONS.drop_floor] + [str(f) for f in figures] + extra,
                                     stdout=open(self.out_path, "wb"))
        self.label = figures[4:]
        self.window = session.wait_window("lystrel-e2e-drop-floor", pid=self.process.pid)
        session.poll(lambda: "ready" in self.lines(), 5, "the floor to be ready")

    def lines(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    def counts(self):
        return [int(l.split()[1]) for l in self.lines() if l.startswith("count ")]

    def count_label_rect(self):
        self.window = self.session.wait_window("lystrel-e2e-drop-floor", pid=self.process.pid)
        client = self.session.info(self.window)
        x, y, width, height = self.label
        return client["x"] + x, client["y"] + y, width, height


def still_pixels(session, xdirect, rect):
    """The pixels of rect once they are the same on two looks a tenth of a second apart."""
    looks = [xdirect.pixels(*rect)]
    def still():
        time.sleep(0.1)
        looks.append(xdirect.pixels(*rect))
        return looks[-1] == looks[-2]
    session.poll(still, 5, "the pixels at %s to stand still" % (rect,))
    return looks[-1]


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


WITH_CONTROLS = "hello-world with the main window's controls"


def first_flush_ms(session, command, window_class, root):
    """From starting `command` to the first flush of its whole window (of the class
    window_class) to the display, as Qt's own painting log says it (the program needs no hook).
    Each start has its own runtime folder (Lystrel's single-instance lock lives there) and an
    empty settings folder, under `root`; the process is killed once it has drawn."""
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=root)
    os.chmod(runtime, 0o700)
    env = session.env(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="config-", dir=root),
                      QT_LOGGING_RULES="qt.widgets.painting.info=true", QT_MESSAGE_PATTERN="%{message}")
    flushed = re.compile(r"^Flushing QRegion\(0,0 \d+x\d+\) of %s\(" % re.escape(window_class))
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=session.work, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        pending = b""
        while time.monotonic() - started < 15:
            ready, _, _ = select.select([process.stderr], [], [], 0.5)
            if not ready:
                continue
            chunk = os.read(process.stderr.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                if flushed.match(line.decode(errors="replace")):
                    return (time.monotonic() - started) * 1000.0
        raise Failure("%s never drew its whole window (status %s)" % (" ".join(command), process.poll()))
    finally:
        process.kill()
        process.wait()
        process.stderr.close()


def cpu_ns(pid):
    """The CPU time of every thread of a process so far, in nanoseconds (schedstat's first
    field: far finer than the clock ticks of /proc/PID/stat)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total


def case_drop_timing(session):
    """How long after a real drop's release the count shows 32767, seen from outside: a
    32767-line playlist of absolute entries, one of relative entries, then 32767 files, dropped in
    turns on Lystrel and on the on-screen floors (DropFloor: bare, with a progress window, with a
    progress window, a list and a tick), so that all meet the machine as it is at that minute.
    Before them, start-up to the first drawing of the whole main window against a Qt Widgets
    hello-world and against the same program with the main window's controls, started in turns;
    after them, the CPU that Lystrel and the bare and the ticking floor use while they idle,
    Lystrel with a 3-entry list. The times, the ratios and the CPU shares are reported, not
    checked; the case fails only when a count never appears or is wrong, or a playlist's entries
    are not the list's. LYSTREL_E2E_TIMING_REPS sets the drops of each kind on each and the starts
    of each (3); LYSTREL_E2E_IDLE_SECONDS the idle measurement (10)."""
    if not OPTIONS.hello_world:
        raise Failure("drop_timing needs the start-up reference: --hello-world BIN")
    reps = int(os.environ.get("LYSTREL_E2E_TIMING_REPS", "3"))
    idle_seconds = float(os.environ.get("LYSTREL_E2E_IDLE_SECONDS", "10"))
    record = register_recording_player(session)
    app = Lystrel(session)
    app.wait_placed()
    tails = ["Artist %d/Album %d/%d - Track title.mp3" % (i % 400, i % 23, i) for i in range(32767)]
    entries = ["/home/user/Music/" + t for t in tails]
    playlist = write(os.path.join(session.root, "lists", "big.m3u"), m3u(entries))
    relative = write(os.path.join(session.root, "lists", "relative.m3u"), m3u(tails))
    relative_entries = [os.path.join(session.root, "lists", t) for t in tails]
    folder = os.path.join(session.root, "files")
    os.makedirs(folder)
    files = []
    for i in range(32767):
        path = os.path.join(folder, "%d - Track title.mp3" % i)
        open(path, "wb").close()
        files.append(path)
    floors = [DropFloor(session, app, name, at, parts) for name, parts, at in DROP_FLOORS]
    floor, ticking = floors[0], floors[-1]

    starts = os.path.join(session.root, "starts")
    os.makedirs(starts)
    # The hello-world, the hello-world with the main window's controls, and Lystrel.
    programs = [("hello-world", [OPTIONS.hello_world], "QLabel"),
                (WITH_CONTROLS, [OPTIONS.hello_world, "--main-window-controls"], "QMainWindow"),
                ("Lystrel", [OPTIONS.lystrel], "Main")]
    # One start of each first: libraries paged in, font caches read.
    for _, command, window_class in programs:
        first_flush_ms(session, command, window_class, starts)
    started = {who: [] for who, _, _ in programs}
    for rep in range(reps):
        for who, command, window_class in (programs if rep % 2 == 0 else programs[::-1]):
            ms = first_flush_ms(session, command, window_class, starts)
            log("drop_timing: start %d: %s drew its whole window %.1f ms after it was started" %
                (rep + 1, who, ms))
            started[who].append(ms)

    xdirect = h.XDirect(session.display)
    try:
        rect = count_label_rect(session, app)
        zero = xdirect.pixels(*rect)  # the label shows "0"
        floor_zero = {f.name: still_pixels(session, xdirect, f.count_label_rect()) for f in floors}
        figures = {}
        shown_count = {}  # the label showing 32767, of Lystrel and of each floor
        # The list a playlist's first drop on Lystrel must give, checked through リスト送信.
        expected_lists = {"absolute playlist": entries, "relative playlist": relative_entries}

        def empty_list():
            if app.session.title(app.main_window()) == "Lystrel *":
                app.click("dell_all")  # 全て削除, confirmed: the count goes back to "0"
                question = session.wait_window("削除確認", pid=app.pid)
                session.activate(question)
                session.key("Return")
                session.wait_no_window("削除確認", pid=app.pid)
                session.poll(lambda: xdirect.pixels(*rect) == zero, 5, "the count label to show 0")

        def lystrel_drop(kind, paths, rep):
            empty_list()
            final, ms, interval = timed_drop(session, app.main, app.point(MAIN["List1"]), xdirect,
                                             paths, rect, zero)
            if kind in expected_lists:
                send_file = os.path.join(session.work, "Lystrel.m3u")
                if os.path.isdir(record):
                    os.rename(record, "%s.before-%s" % (record, kind.replace(" ", "-")))
                send(session, app, send_file)
                expect_equal(read_bytes(send_file), m3u(expected_lists.pop(kind)),
                             "the list after the drop of the %s" % kind)
                session.poll(lambda: os.path.isdir(record), 15, "the player to be started")
            if "Lystrel" not in shown_count:
                # The first time: the list holds 32767 entries, so the label that the display
                # tick has set since shows 32767; every later drop must show that.
                shown_count["Lystrel"] = xdirect.pixels(*rect)
                if shown_count["Lystrel"] != final:
                    raise Failure("the count label changed after it had stood still for a second")
                session.screenshot("count-32767")
            elif final != shown_count["Lystrel"]:
                session.screenshot("%s-%d" % (kind.replace(" ", "-"), rep + 1))
                raise Failure("after the drop of %s the count label does not show 32767" % kind)
            return ms, interval

        def floor_drop(floor, kind, paths, rep):
            done = len(floor.counts())
            floor_rect = floor.count_label_rect()
            final, ms, interval = timed_drop(session, floor.window, app.point(MAIN["List1"]),
                                             xdirect, paths, floor_rect, floor_zero[floor.name])
            counts = session.poll(lambda: floor.counts()[done:], 5, "the floor to report its count")
            expect_equal(counts, [32767], "the count of the drop of %s on the %s" % (kind, floor.name))
            if floor.name not in shown_count:
                shown_count[floor.name] = final
                session.screenshot("%s-count-32767" % floor.slug)
            elif final != shown_count[floor.name]:
                raise Failure("after the drop of %s the label of the %s does not show 32767" % (kind, floor.name))
            return ms, interval

        kinds = (("absolute playlist", [playlist]), ("relative playlist", [relative]), ("files", files))
        for kind, paths in kinds:
            for rep in range(reps):
                # The turn is reversed every other time, so that none meets the machine first.
                turn = [("Lystrel", lystrel_drop)] + [
                    (f.name, lambda kind, paths, rep, f=f: floor_drop(f, kind, paths, rep)) for f in floors]
                for who, drop in (turn if rep % 2 == 0 else turn[::-1]):
                    ms, interval = drop(kind, paths, rep)
                    log("drop_timing: %s, drop %d: %s showed the count 32767 %.1f ms after the "
                        "release (the screen looked at every %.2f ms)" % (kind, rep + 1, who, ms, interval))
                    figures.setdefault((kind, who), []).append(ms)

        # Idle: a 3-entry list on screen, the display tick running; the floors idle beside it, the
        # one with a tick holding the count of its last drop.
        empty_list()
        drag(session, app.main, app.point(MAIN["List1"]), files[:3])
        session.poll(lambda: xdirect.pixels(*rect) != zero, 5, "the count label to show 3")
        three = still_pixels(session, xdirect, rect)
        time.sleep(1.0)
        idlers = (("Lystrel", app.pid), ("floor", floor.process.pid), ("ticking", ticking.process.pid))
        before = {who: cpu_ns(pid) for who, pid in idlers}
        clock = time.monotonic()
        time.sleep(idle_seconds)
        wall_ns = (time.monotonic() - clock) * 1e9
        idle = {who: (cpu_ns(pid) - before[who]) / wall_ns * 100.0 for who, pid in idlers}
        if xdirect.pixels(*rect) != three:
            raise Failure("the count label changed while the program idled")
        session.screenshot("idle-3-entries")
    finally:
        xdirect.close()

    log("drop_timing: start-up to the whole main window: Lystrel median %.1f ms (%s), hello-world "
        "median %.1f ms (%s), Lystrel over the hello-world %.2f" %
        (median(started["Lystrel"]), ", ".join("%.1f" % v for v in started["Lystrel"]),
         median(started["hello-world"]), ", ".join("%.1f" % v for v in started["hello-world"]),
         median(started["Lystrel"]) / median(started["hello-world"])))
    log("drop_timing: start-up to the whole main window: %s median %.1f ms (%s), over the "
        "hello-world %.2f, Lystrel over it %.2f" %
        (WITH_CONTROLS, median(started[WITH_CONTROLS]), ", ".join("%.1f" % v for v in started[WITH_CONTROLS]),
         median(started[WITH_CONTROLS]) / median(started["hello-world"]),
         median(started["Lystrel"]) / median(started[WITH_CONTROLS])))
    for kind, _ in kinds:
        mine = figures[(kind, "Lystrel")]
        for f in floors:
            least = figures[(kind, f.name)]
            what = "Lystrel median %.1f ms (%s), " % (median(mine), ", ".join("%.1f" % v for v in mine)) \
                if f is floor else ""
            log("drop_timing: %s of 32767: %s%s median %.1f ms (%s), Lystrel over the %s %.2f" %
                (kind, what, f.name, median(least), ", ".join("%.1f" % v for v in least), f.name,
                 median(mine) / median(least)))
    log("drop_timing: idle for %.0f s, Lystrel with 3 entries: Lystrel %.3f %% of a core, floor "
        "%.3f %%, %s %.3f %%" % (idle_seconds, idle["Lystrel"], idle["floor"], ticking.name, idle["ticking"]))


def case_refused_names(session):
    """A real drop of a file whose name holds a line feed, between two ordinary ones: the two
    are appended, the third is not, and after the drop one 情報 message names it. Then a drop
    whose text/uri-list holds, between two ordinary names, a NUL percent-escaped in a playlist's
    name (secret.txt%00.m3u: the system would cut it at the NUL and read secret.txt), a name of
    raw bytes that are no UTF-8, and relative file URLs (file:m/rel.mp3) naming files in the
    program's current folder: the two are appended, the NUL and raw names are named in one 情報
    message, the relative ones are left out. The list sent to the player then holds exactly the
    four entries, and no line of secret.txt."""
    record = register_recording_player(session)
    app = Lystrel(session)
    app.wait_placed()
    folder = os.path.join(session.work, "music")
    os.makedirs(folder)
    first = write(os.path.join(folder, "a.mp3"), b"")
    split = write(os.path.join(folder, "song.mp3\n\\\\evil.example\\share\\x.mp3"), b"")
    last = write(os.path.join(folder, "b.mp3"), b"")
    drop_on_list(session, app, [first, split, last])
    message = session.wait_window("情報", pid=app.pid, timeout=10)
    session.screenshot("refused-names-message")
    session.activate(message)
    session.key("Return")
    session.wait_no_window("情報", pid=app.pid)

    third = write(os.path.join(folder, "c.mp3"), b"")
    fourth = write(os.path.join(folder, "d.mp3"), b"")
    write(os.path.join(folder, "secret.txt"), b"/etc/never.mp3\n")  # what a cut name would read
    write(os.fsencode(folder) + b"/\xff\xfe.mp3", b"")
    write(os.path.join(session.work, "m", "rel.mp3"), b"")
    write(os.path.join(session.work, "m", "rel.m3u"), b"/etc/never-relative.mp3\n")
    url = b"file://" + urllib.parse.quote(os.fsencode(folder)).encode()
    uri_list = (url + b"/c.mp3\r\n" + url + b"/secret.txt%00.m3u\r\n" + url + b"/\xff\xfe.mp3\r\n"
                + b"file:m/rel.mp3\r\nfile:m/rel.m3u\r\n" + url + b"/d.mp3\r\n")
    drop_on_list(session, app, [], uri_list=uri_list)
    message = session.wait_window("情報", pid=app.pid, timeout=10)
    session.screenshot("refused-names-message-nul-and-raw")
    session.activate(message)
    session.key("Return")
    session.wait_no_window("情報", pid=app.pid)

    send_file = os.path.join(session.work, "Lystrel.m3u")
    send(session, app, send_file)
    session.poll(lambda: os.path.isdir(record), 15, "the player to be started")
    expect_equal(read_bytes(send_file), m3u([first, last, third, fourth]), "bytes of Lystrel.m3u")


# --- start-up feedback, displays, the session's end -----------------------------------------


def startup_messages(path):
    """The startup-notification messages the listener has seen so far, each as its type and its
    keys, read as a launcher reads them: a value may be quoted, a backslash takes the next
    character as it is, an unquoted space ends it."""
    messages = []
    with open(path, "rb") as f:
        lines = f.read().decode(errors="replace").splitlines()
    for line in lines:
        if not line.startswith("message "):
            continue
        text = line[len("message "):]
        kind, _, rest = text.partition(":")
        keys, i = {}, 0
        while i < len(rest):
            while i < len(rest) and rest[i] == " ":
                i += 1
            eq = rest.find("=", i)
            if eq < 0:
                break
            name, i = rest[i:eq], eq + 1
            value, quoted = [], False
            while i < len(rest):
                c = rest[i]
                if c == "\\" and i + 1 < len(rest):
                    value.append(rest[i + 1])
                    i += 2
                    continue
                if c == '"':
                    quoted = not quoted
                elif c == " " and not quoted:
                    break
                else:
                    value.append(c)
                i += 1
            keys[name] = "".join(value)
        messages.append((kind, keys))
    return messages


def start_listener(session):
    out = os.path.join(session.logs, "startup-listener.out")
    session.spawn("startup-listener", [OPTIONS.startup_listener], stdout=open(out, "wb"))
    session.poll(lambda: b"ready" in read_bytes(out), 5, "the startup-notification listener")
    return out


def wait_remove(session, listened, startup_id, what):
    session.poll(lambda: ("remove", {"ID": startup_id}) in startup_messages(listened), 3,
                 "the remove message of %s" % what)


def case_startup_notify(session):
    """A start from a launcher (DESKTOP_STARTUP_ID set, as gtk-launch sets it for a desktop
    entry with StartupNotify=true) while one instance runs: the second start sends the
    startup-notification "remove" message for its id to the display, so that the launcher's busy
    feedback ends, and still reads and writes no setting and shows no window."""
    listened = start_listener(session)
    first_id = "e2e-launcher/lystrel/1-%d_TIME100" % os.getpid()
    app = Lystrel(session, env=session.env(DESKTOP_STARTUP_ID=first_id))
    app.wait_placed()
    # Qt ends the first start's feedback itself, when it shows the window: the listener hears it.
    wait_remove(session, listened, first_id, "the first start")
    before = snapshot(session.config, session.data, session.work, session.home)
    state_before = session.wm_state(app.main)

    # A plain id, and one that needs quoting (spaces, quotes, a backslash) and takes several
    # client messages.
    for startup_id in ("e2e-launcher/lystrel/2-%d_TIME200" % os.getpid(),
                       'e2e launcher "quoted" \\ lystrel/3_TIME300'):
        started = time.monotonic()
        second = session.spawn("lystrel-second", [OPTIONS.lystrel],
                               env=session.env(DESKTOP_STARTUP_ID=startup_id))
        status = session.wait_exit(second, 5, "the second start")
        log("the second start with id %r ended with status %d after %.2f s"
            % (startup_id, status, time.monotonic() - started))
        expect_equal(status, 0, "exit status of the second start")
        wait_remove(session, listened, startup_id, "the second start")
        sent = [m for m in startup_messages(listened) if m[1].get("ID") == startup_id]
        expect_equal(sent, [("remove", {"ID": startup_id})], "the messages for id %r" % startup_id)
    expect_equal(session.windows("Lystrel"), [app.main], "the windows titled Lystrel")
    expect_equal(snapshot(session.config, session.data, session.work, session.home), before,
                 "files after the second starts")
    if app.process.poll() is not None:
        raise Failure("the first instance ended when a second one started")
    expect_equal(session.wm_state(app.main), state_before, "the first window's state")


def start_x_server(session, *args):
    """Another X server of the session's (Xvfb, its number chosen by itself), with `args`;
    gives the process and its display name."""
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "640x480x24", "-nolisten", "tcp"] + list(args),
        pass_fds=(write_fd,), stdout=session._logfile("xvfb-extra"), stderr=subprocess.STDOUT,
        cwd=session.work, preexec_fn=h._die_with_parent)
    session.children.append(("xvfb-extra", process))
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                raise Failure("the extra Xvfb %s gave no display number" % " ".join(args))
            number += chunk
    return process, ":" + number.decode().strip()


def xauthority(path, cookie):
    """An X authority file that gives the cookie for every display (the wild family)."""
    def field(data):
        return len(data).to_bytes(2, "big") + data
    entry = (0xFFFF).to_bytes(2, "big") + field(b"") + field(b"") + field(b"MIT-MAGIC-COOKIE-1") + field(cookie)
    return write(path, entry)


def start_without_display(session, display, what, expected, **env):
    """A start that must end at once with one line naming the fault and status 1."""
    process = subprocess.run([OPTIONS.lystrel], env=session.env(DISPLAY=display, **env), cwd=session.work,
                             capture_output=True, timeout=30)
    lines = process.stderr.decode(errors="replace").splitlines()
    log("%s: status %d, %r" % (what, process.returncode, lines))
    expect_equal(process.returncode, 1, "exit status of %s" % what)
    expect_equal(len(lines), 1, "the lines on stderr of %s: %r" % (what, lines))
    if expected not in lines[0] or "Lystrel needs a graphical desktop" not in lines[0]:
        raise Failure("%s said %r, not %r" % (what, lines[0], expected))


def case_displays(session):
    """Displays that Qt cannot open, each said in one line with status 1 (Qt aborts there with
    several lines): a screen the X server does not have, an X server that refuses the program
    (started with -auth, the program run without the cookie, as under sudo or su); with the
    cookie the same server shows the window. An X server that ends when its last client leaves
    (-terminate) is still there for the program's window after the display check."""
    start_without_display(session, session.display + ".5", "a start on screen 5", "has no screen 5")

    cookie = secrets.token_bytes(16)
    server_auth = xauthority(os.path.join(session.root, "server.xauth"), cookie)
    # -noreset: an X server resets when its last client leaves (the refused start was one), and a
    # connection made while it resets is closed without a reason, which reads as no server.
    guarded, display = start_x_server(session, "-auth", server_auth, "-noreset")
    start_without_display(session, display, "a start without the cookie", "refused the connection",
                          XAUTHORITY=os.path.join(session.root, "no-such.xauth"))
    client_auth = xauthority(os.path.join(session.root, "client.xauth"), cookie)
    with_cookie = session.spawn("lystrel-cookie", [OPTIONS.lystrel],
                                env=session.env(DISPLAY=display, XAUTHORITY=client_auth))
    def shown():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lystrel$"], capture_output=True,
                             env=session.env(DISPLAY=display, XAUTHORITY=client_auth), timeout=10)
        return out.stdout.split()
    session.poll(shown, 15, "the main window on the server that wants a cookie")
    with_cookie.send_signal(signal.SIGTERM)
    expect_equal(session.wait_exit(with_cookie, 10, "lystrel with the cookie"), 0, "exit status with the cookie")
    guarded.terminate()

    ending, display = start_x_server(session, "-terminate")
    alone = session.spawn("lystrel-alone", [OPTIONS.lystrel], env=session.env(DISPLAY=display))
    time.sleep(2)
    if ending.poll() is not None or alone.poll() is not None:
        raise Failure("on an X server that ends with its last client: the server %s, lystrel %s"
                      % ("ended" if ending.poll() is not None else "runs",
                         "ended with status %s" % alone.poll() if alone.poll() is not None else "runs"))
    alone.send_signal(signal.SIGTERM)
    expect_equal(session.wait_exit(alone, 10, "lystrel alone on its server"), 0, "exit status of lystrel alone")
    session.wait_exit(ending, 10, "the X server that ends with its last client")


def case_end_signals(session):
    """SIGTERM and SIGHUP, as a logout or a closed terminal sends them: a strip font size chosen
    in 設定 is stored with the rest of the appearance, as a close stores it, and the program
    ends with status 0. The next start shows the stored size."""
    for name, size in (("SIGTERM", "12"), ("SIGHUP", "14")):  # the strip takes 11 to 16
        app = Lystrel(session)
        app.wait_placed()
        choose_strip_font_size(session, app, size)
        os.kill(app.pid, getattr(signal, name))
        status = session.wait_exit(app.process, 10, "lystrel after %s" % name)
        expect_equal(status, 0, "exit status after %s" % name)
        expect_stored_appearance(session, size, "after %s" % name)


def choose_strip_font_size(session, app, size):
    """設定 → the strip's フォント設定 → a size → OK → OK; the size is on the strip, not stored."""
    session.click(app.main, *MENU_SETTINGS)
    form2 = session.wait_window("設定", pid=app.pid)
    session.click(form2, *centre(FORM2["Command3"]))
    picker = app.other_window(what="the strip's font picker", known=(form2,))
    session.activate(picker)
    session.key("alt+s")
    session.key("ctrl+a")
    session.type_text(size)
    session.key("Return")
    session.poll(lambda: picker not in session.windows(pid=app.pid), 5, "the font picker to close")
    session.click(form2, *centre(FORM2["Command1"]))
    session.wait_no_window("設定", pid=app.pid)
    if os.path.exists(session.settings_file()):
        expect_equal(parse_ini(session.settings_file()).get("PicFontSize") == size, False,
                     "the size %s stored by 設定 itself" % size)


def expect_stored_appearance(session, size, when):
    """The settings file holds the appearance as a close stores it, the strip's size `size`."""
    values = parse_ini(session.settings_file())
    for key, value in dict(DEFAULT_APPEARANCE, PicFontSize=size).items():
        expect_equal(values.get(key), value, "the stored %s %s" % (key, when))
    expect_equal("ListFontBold" in values, False, "a stored ListFontBold %s" % when)


def case_session_end(session):
    """A logout through an X session manager (XSMP, as Qt's X11 plugin speaks it;
    session_manager.py): its request to save stores the appearance (a font chosen in 設定) as a
    close does. With a changed list and interaction allowed the program asks for its turn, shows
    保存確認 and cancels the logout; いいえ then ends it. With an unchanged list it answers at
    once and ends at the session manager's Die, with status 0. Without interaction a changed
    list is not asked about."""
    said = os.path.join(session.logs, "session-manager.out")
    manager = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "session_manager.py")],
                               stdin=subprocess.PIPE, stdout=open(said, "wb"),
                               stderr=session._logfile("session-manager.err"), cwd=session.work,
                               env=session.env(), preexec_fn=h._die_with_parent)
    session.children.append(("session-manager", manager))

    def lines():
        with open(said, "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    first = session.poll(lambda: lines()[:1], 10, "the session manager to listen")[0]
    if first.startswith("unavailable"):
        raise h.Skipped("no session manager here: %s" % first)
    network_ids = first.split(" ", 1)[1]

    def tell(command):
        manager.stdin.write(command.encode() + b"\n")
        manager.stdin.flush()

    def answer_to(command, last):
        """What the program said to the command, up to and with the line `last`."""
        seen = len(lines())
        tell(command)
        session.poll(lambda: last in lines()[seen:], 10, "%r from the program after %r" % (last, command))
        return lines()[seen:]

    def start():
        seen = len(lines())
        app = Lystrel(session, env=session.env(SESSION_MANAGER=network_ids))
        session.poll(lambda: "register" in lines()[seen:], 10, "the program to register")
        app.wait_placed()
        return app

    entry = write(os.path.join(session.root, "media", "song.mp3"), b"ID3")

    # A changed list, interaction allowed: asked, the logout cancelled.
    app = start()
    choose_strip_font_size(session, app, "12")
    drop_on_list(session, app, [entry])
    expect_equal(answer_to("save interact", "save-done 0"), ["interact-request", "interact-done 1", "save-done 0"],
                 "what the program said to the save request with a changed list")
    expect_stored_appearance(session, "12", "at the save request")
    question = session.wait_window("保存確認", pid=app.pid)
    if app.process.poll() is not None:
        raise Failure("the program ended at the save request")
    session.screenshot("save-request-question")
    tell("cancelled")
    session.click(question, *centre(SAVED["NoButton"]))
    app.wait_end(10, "lystrel after いいえ")

    # An unchanged list: stored, no question; the session manager's Die ends the program.
    app = start()
    choose_strip_font_size(session, app, "14")
    expect_equal(answer_to("save interact", "save-done 1"), ["save-done 1"],
                 "what the program said to the save request with an unchanged list")
    expect_stored_appearance(session, "14", "at the save request")
    time.sleep(0.5)
    if app.process.poll() is not None:
        raise Failure("the program ended at the save request, before the session manager's Die")
    tell("die")
    app.wait_end(10, "lystrel after Die")

    # A changed list without interaction: stored, not asked about.
    app = start()
    choose_strip_font_size(session, app, "15")
    drop_on_list(session, app, [entry])
    expect_equal(answer_to("save none", "save-done 1"), ["save-done 1"],
                 "what the program said to the save request without interaction")
    expect_stored_appearance(session, "15", "at the save request without interaction")
    time.sleep(0.5)
    expect_equal(session.windows("保存確認", pid=app.pid), [], "保存確認 without interaction")
    manager.stdin.close()
    session.wait_exit(manager, 5, "the session manager")

CASES = {
    "refused_names": case_refused_names,
    "drop_timing": case_drop_timing,
    "topmost_drops": case_topmost_drops,
    "list_display": case_list_display,
    "startup": case_startup,
    "drop_send": case_drop_send,
    "save": case_save,
    "close": case_close,
    "settings": case_settings,
    "about": case_about,
    "send_special": case_send_special,
    "save_full_disk": case_save_full_disk,
    "save_long_name": case_save_long_name,
    "startup_notify": case_startup_notify,
    "displays": case_displays,
    "end_signals": case_end_signals,
    "session_end": case_session_end,
}


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--lystrel", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--drop-floor", help="the on-screen floor of drop_timing (drop_floor.cpp)")
    parser.add_argument("--hello-world", help="the start-up reference of drop_timing (bench/hello_world.cpp)")
    parser.add_argument("--startup-listener", required=True)
    parser.add_argument("--artifacts", required=True)
    OPTIONS = parser.parse_args()
    return h.run_case(OPTIONS.case, CASES[OPTIONS.case], OPTIONS.artifacts)


if __name__ == "__main__":
    sys.exit(main())
