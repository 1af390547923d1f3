#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""The application on an X display of its own, driven as a user drives it (xdotool): shared by the
tests that type into the real window.

Display(window_manager) starts Xvfb (and openbox when asked); App(app, display, home) starts the
application on the simulated pedal in a fresh home and finds its window.
"""

import os
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.join(HERE, "..", "support", "lsan-gl.supp")

# Where the main component sits in the window's X window: the application draws its own title
# bar (26 pixels) and the menu bar under it.
MAIN_X, MAIN_Y = 1, 49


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

    def __init__(self, app, display, home):
        self.display = display
        self.home = home
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        self.env.update({"HOME": home, "XDG_RUNTIME_DIR": os.path.join(home, "run"), "DISPLAY": display.name,
                         "LSAN_OPTIONS": "suppressions=" + os.path.abspath(SUPPRESSIONS)})
        os.makedirs(os.path.join(home, "run"), mode=0o700, exist_ok=True)
        os.makedirs(os.path.join(home, "cwd"), exist_ok=True)
        self.log = open(os.path.join(home, "app.out"), "w")
        self.process = subprocess.Popen([app, "--simulated-pedal"], cwd=os.path.join(home, "cwd"), env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = self.wait_for_window(".*Qel Tools", 60)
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


