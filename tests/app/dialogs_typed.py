#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""Every dialog that opens for typing, typed into with real X key events, as a user does.

  dialogs_typed.py APP

Each row starts the application (simulated pedal) in a fresh home on an X display of its own,
opens a dialog from the keyboard or with the mouse (xdotool, on the real window), types into it
at once without clicking it first, presses Return, and checks that what was typed was saved or
applied. Every row runs on a bare display and again under the openbox window manager, where the
window manager, not the application, decides which window has the focus.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

APP = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.join(HERE, "..", "support", "lsan-gl.supp")

# Where the main component sits in the window's X window: the application draws its own title
# bar (26 pixels) and the menu bar under it.
MAIN_X, MAIN_Y = 1, 49

# Places in the main component (the layout of src/look/MainLayout.h and the panels).
SAVE_BUTTON = (414, 28)           # the project section's SAVE (Save As on a Tool Set never saved)
REC_BUTTON = (449, 114)           # Rec of the first recorder, the jam's first panel
DOWNLOAD_TAB = (270, 24)
SERVER_BUTTON = (150, 37 + 214)   # "Set download server..." on the download page
ADD_RHYTHM = (360, 153)           # the add strip under the first recorder: its rhythm machine half
TEMPO_FIELD = (601, 50)           # the rhythm panel's tempo, once the rhythm machine is the first panel


class Display:
    def __init__(self, window_manager):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=self.name),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def close(self):
        for p in (self.wm, self.xvfb):
            if p is not None:
                p.terminate()
                p.wait()


class App:
    """The application in a fresh home, and the X actions on its window."""

    def __init__(self, display, home):
        self.display = display
        self.home = home
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        self.env.update({"HOME": home, "XDG_RUNTIME_DIR": os.path.join(home, "run"), "DISPLAY": display.name,
                         "LSAN_OPTIONS": "suppressions=" + os.path.abspath(SUPPRESSIONS)})
        os.makedirs(os.path.join(home, "run"), mode=0o700, exist_ok=True)
        os.makedirs(os.path.join(home, "cwd"), exist_ok=True)
        self.log = open(os.path.join(home, "app.out"), "w")
        self.process = subprocess.Popen([APP, "--simulated-pedal"], cwd=os.path.join(home, "cwd"), env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = self.wait_for_window("Qel Tools", 60)
        time.sleep(1.5)  # the first paint, and the start-up's last messages

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True).stdout.strip()

    def windows(self):
        found = self.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid), "--name", ".")
        return [w for w in found.split()] if found else []

    def wait_for_window(self, name, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if self.process.poll() is not None:
                raise RuntimeError("the application ended (status %d)" % self.process.returncode)
            found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name)
            if found:
                return found.split()[0]
            time.sleep(0.1)
        raise RuntimeError("no window \"%s\" in %d s" % (name, seconds))

    def wait_for_dialog(self, before, seconds=10):
        """A window of the application that was not there before (a dialog)."""
        end = time.time() + seconds
        while time.time() < end:
            new = [w for w in self.windows() if w not in before]
            if new:
                time.sleep(0.3)  # a user sees it before typing
                return new[0]
            time.sleep(0.05)
        raise RuntimeError("no dialog appeared")

    def click(self, place):
        x, y = place
        self.xdotool("mousemove", "--window", self.window, str(MAIN_X + x), str(MAIN_Y + y), "click", "1")

    def key(self, keys):
        self.xdotool("key", "--clearmodifiers", keys)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def quit(self):
        """Ctrl+Q, answering a question about unsaved edits with Return."""
        before = self.windows()
        self.xdotool("windowactivate", "--sync", self.window)
        self.key("ctrl+q")
        end = time.time() + 20
        while time.time() < end and self.process.poll() is None:
            if [w for w in self.windows() if w not in before]:
                time.sleep(0.3)
                self.key("Return")
                before = self.windows()
            time.sleep(0.2)
        if self.process.poll() is None:
            self.process.kill()
            raise RuntimeError("the application did not quit")
        self.log.close()
        if self.process.returncode != 0:
            raise RuntimeError("the application ended with status %d" % self.process.returncode)


def user(home, *path):
    return os.path.join(home, "Documents", "Yosk", "Qel Tools", *path)


def typed_into_dialog(app, open_it, text):
    before = app.windows()
    open_it()
    app.wait_for_dialog(before)
    app.type(text)
    app.key("Return")
    time.sleep(1.5)


# Each row: what opens the dialog, what is typed, and what must then be true of the home.
def row_save_as_keyboard(app):
    typed_into_dialog(app, lambda: app.key("ctrl+a"), "Typed Jam")
    return os.path.isfile(user(app.home, "toolsets", "Typed Jam.xml")), "Save As (Ctrl+A) saved as \"Typed Jam\""


def row_save_as_mouse(app):
    typed_into_dialog(app, lambda: app.click(SAVE_BUTTON), "Mouse Jam")
    return os.path.isfile(user(app.home, "toolsets", "Mouse Jam.xml")), "Save (mouse) saved as \"Mouse Jam\""


def row_new_keyboard(app):
    typed_into_dialog(app, lambda: app.key("ctrl+n"), "Fresh Jam")
    return os.path.isfile(user(app.home, "toolsets", "Fresh Jam.xml")), "New (Ctrl+N) made \"Fresh Jam\""


def row_rec_question(app):
    # "Save it now?" answered with Return, then the Save As dialog typed into.
    before = app.windows()
    app.click(REC_BUTTON)
    app.wait_for_dialog(before)
    typed_into_dialog(app, lambda: app.key("Return"), "Rec Jam")
    return os.path.isfile(user(app.home, "toolsets", "Rec Jam.xml")), "Rec on a Tool Set never saved saved as \"Rec Jam\""


def row_download_server(app):
    app.click(DOWNLOAD_TAB)
    time.sleep(1)
    typed_into_dialog(app, lambda: app.click(SERVER_BUTTON), "http://127.0.0.1:9/typed")
    app.quit()
    settings = open(user(app.home, "setting", "QelToolsP4v.xml"), encoding="utf-8").read()
    return "http://127.0.0.1:9/typed" in settings, "the download server typed is in the settings"


def row_tempo(app):
    app.click(ADD_RHYTHM)
    time.sleep(3)
    app.click(TEMPO_FIELD)
    time.sleep(0.3)
    app.type("95")
    app.key("Return")
    time.sleep(1)
    typed_into_dialog(app, lambda: app.key("ctrl+a"), "Tempo Jam")
    setting = user(app.home, "toolsets", "Tempo Jam", "RhythmerSetting.xml")
    text = open(setting, encoding="utf-8").read() if os.path.isfile(setting) else ""
    return "<BPM>95</BPM>" in text, "the tempo typed (95) is the rhythm machine's"


ROWS = [row_save_as_keyboard, row_save_as_mouse, row_new_keyboard, row_rec_question, row_download_server, row_tempo]


def main():
    failures = 0
    only = os.environ.get("QEL_DIALOG_ROWS", "")
    for window_manager in (False, True):
        display = Display(window_manager)
        try:
            for row in ROWS:
                name = "%s%s" % (row.__name__[4:], " (openbox)" if window_manager else "")
                if only and row.__name__[4:] not in only.split(","):
                    continue
                home = tempfile.mkdtemp(prefix="qel-dialogs-")
                app = None
                try:
                    app = App(display, home)
                    ok, what = row(app)
                    if not ok and os.environ.get("QEL_DIALOG_SHOTS"):
                        subprocess.run(["import", "-window", "root", os.path.join(os.environ["QEL_DIALOG_SHOTS"],
                                        name.replace(" ", "_") + ".png")], env=dict(os.environ, DISPLAY=display.name))
                    if app.process.poll() is None:
                        app.quit()
                    print("%s %s: %s" % ("ok  " if ok else "FAIL", name, what), flush=True)
                    failures += 0 if ok else 1
                except Exception as e:  # the row's failure, with the application's last words
                    failures += 1
                    print("FAIL %s: %s" % (name, e), flush=True)
                    if os.environ.get("QEL_DIALOG_SHOTS"):
                        subprocess.run(["import", "-window", "root", os.path.join(os.environ["QEL_DIALOG_SHOTS"],
                                        name.replace(" ", "_") + ".png")], env=dict(os.environ, DISPLAY=display.name))
                    if app is not None and app.process.poll() is None:
                        app.process.kill()
                    tail = open(os.path.join(home, "app.out"), errors="replace").read().splitlines()[-15:]
                    print("\n".join("    " + l for l in tail))
                finally:
                    shutil.rmtree(home, ignore_errors=True)
        finally:
            display.close()
    print("%d row(s) failed" % failures if failures else "ok: every dialog took what was typed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
