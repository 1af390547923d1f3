#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""The transport's keys pressed as a user presses them (real X key events), with the keyboard
focus in each part of the window.

  transport_keys.py APP

Each row starts the application (simulated pedal, under openbox) in a fresh home, saves the
Tool Set as "Keys Jam" so that the recorder has a folder, clicks where the focus should be (the
jam, the effects floor, the librarian's table, or a text field) and presses keys: R and Space
record a second and Space stops, L turns the loop on, - slows the recorder down. Then it saves
with Ctrl+S, quits, and reads what the keys did from the files. In a text field the same keys
are typed into the field and the transport does nothing. A last row adds the rhythm machine and
sets its tempo with four taps of T and its count-in with K.
"""

import glob
import os
import shutil
import sys
import tempfile
import time
import wave
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import App, Display, user  # noqa: E402

APP = os.path.abspath(sys.argv[1])

# Places in the main component (src/look/MainLayout.h and the panels).
JAM_PANEL = (360, 74)          # the first recorder's time display (the panel itself takes the click)
FLOOR = (60, 376)              # the first pedal of the effects floor, above its knob
LIBRARIAN_TAB = (120, 21)
LIBRARIAN_PATCHES = (74, 226)  # "A1" in the librarian's list of patches
SEARCH_FIELD = (155, 62)       # the search tab's text field
ADD_RHYTHM = (360, 153)        # the add strip under the first recorder: its rhythm machine half


def tool_set(home, *path):
    return user(home, "toolsets", "Keys Jam", *path)


def recorder_setting(home):
    path = tool_set(home, "RecorderSetting.xml")
    return ET.parse(path).getroot() if os.path.isfile(path) else None


def text_of(root, tag):
    found = root.find(".//" + tag) if root is not None else None
    return (found.text or "").strip() if found is not None else ""


def loop_on(root):
    found = root.find(".//LoopPoint") if root is not None else None
    if found is None:
        return False
    return text_of(found, "OnOff") == "1"


def longest_take_seconds(home):
    longest = 0.0
    for path in glob.glob(tool_set(home, "RecorderSetting", "*.wav")):
        try:
            with wave.open(path) as w:
                longest = max(longest, w.getnframes() / float(w.getframerate()))
        except (wave.Error, EOFError):
            pass
    return longest


def start(app):
    """Save As "Keys Jam" from the keyboard: the recorder gets its folder."""
    before = app.windows()
    app.key("ctrl+a")
    app.wait_for_dialog(before)
    app.type("Keys Jam")
    app.key("Return")
    time.sleep(1.5)
    if not os.path.isfile(user(app.home, "toolsets", "Keys Jam.xml")):
        raise RuntimeError("the Tool Set was not saved as \"Keys Jam\"")


def press(app, *keys, pause=0.3):
    for k in keys:
        app.key(k)
        time.sleep(pause)


def record_loop_and_slow(app):
    press(app, "r", "space")
    time.sleep(1.5)
    press(app, "space", pause=1.0)
    press(app, "l", "minus", "minus")


def save_and_quit(app):
    app.xdotool("windowactivate", "--sync", app.window)
    press(app, "ctrl+s", pause=1.5)
    app.quit()


def transport_row(place_focus):
    def row(app):
        start(app)
        place_focus(app)
        record_loop_and_slow(app)
        save_and_quit(app)
        setting = recorder_setting(app.home)
        take = longest_take_seconds(app.home)
        speed = text_of(setting, "Stretch")
        checks = [(take >= 0.8, "R and Space recorded a take of a second or more (%.2f s)" % take),
                  (loop_on(setting), "L turned the loop on"),
                  (speed == "90", "two presses of - slowed the recorder to 90 %% (Stretch %r)" % speed)]
        failed = [what for ok, what in checks if not ok]
        return not failed, "; ".join(failed) if failed else "recorded, looped and slowed"
    return row


def focus_jam(app):
    app.click(JAM_PANEL)
    time.sleep(0.3)


def focus_floor(app):
    app.click(FLOOR)
    time.sleep(0.3)


def focus_librarian(app):
    app.click(LIBRARIAN_TAB)
    time.sleep(1.0)
    before = app.windows()
    app.click(LIBRARIAN_PATCHES)
    time.sleep(1.0)
    if [w for w in app.windows() if w not in before]:
        press(app, "Escape")  # a question about the patch chosen: the focus stays in the list


def row_text_field(app):
    start(app)
    app.click(SEARCH_FIELD)
    time.sleep(0.3)
    record_loop_and_slow(app)
    press(app, "Escape")
    app.click(FLOOR)  # out of the field before saving
    save_and_quit(app)
    setting = recorder_setting(app.home)
    quiet = longest_take_seconds(app.home) == 0.0 and not loop_on(setting) \
        and text_of(setting, "Stretch") in ("", "0", "100")
    return quiet, "keys typed into a text field leave the transport alone"


def row_rhythm(app):
    start(app)
    app.click(ADD_RHYTHM)
    time.sleep(3)
    press(app, "k")
    for _ in range(4):
        app.key("t")
        time.sleep(0.5)  # about 120 BPM, with the key delivery's own delay
    save_and_quit(app)
    rhythm = tool_set(app.home, "RhythmerSetting.xml")
    bpm = int(text_of(ET.parse(rhythm).getroot(), "BPM") or 0) if os.path.isfile(rhythm) else 0
    document = ET.parse(user(app.home, "toolsets", "Keys Jam.xml")).getroot()
    count_in = text_of(document, "PreCount")
    checks = [(95 <= bpm <= 135, "four taps of T set the tempo near 120 BPM (%d)" % bpm),
              (count_in not in ("", "0"), "K turned the count-in on (PreCount %r)" % count_in)]
    failed = [what for ok, what in checks if not ok]
    return not failed, "; ".join(failed) if failed else "tapped the tempo and turned the count-in on"


ROWS = [("jam", transport_row(focus_jam)), ("floor", transport_row(focus_floor)),
        ("librarian", transport_row(focus_librarian)), ("text field", row_text_field), ("rhythm", row_rhythm)]


def main():
    failures = 0
    only = os.environ.get("QEL_KEY_ROWS", "")
    display = Display(True)
    try:
        for name, row in ROWS:
            if only and name not in only.split(","):
                continue
            home = tempfile.mkdtemp(prefix="qel-keys-")
            app = None
            try:
                app = App(APP, display, home)
                ok, what = row(app)
                print("%s %s: %s" % ("ok  " if ok else "FAIL", name, what), flush=True)
                failures += 0 if ok else 1
            except Exception as e:  # the row's failure, with the application's last words
                failures += 1
                print("FAIL %s: %s" % (name, e), flush=True)
                if os.environ.get("QEL_KEY_SHOT"):
                    os.system("DISPLAY=%s %s" % (display.name, os.environ["QEL_KEY_SHOT"]))
                if app is not None and app.process.poll() is None:
                    app.process.kill()
                tail = open(os.path.join(home, "app.out"), errors="replace").read().splitlines()[-15:]
                print("\n".join("    " + l for l in tail))
            finally:
                if not os.environ.get("QEL_KEEP_HOMES"):
                    shutil.rmtree(home, ignore_errors=True)
    finally:
        display.close()
    print("%d row(s) failed" % failures if failures else "ok: every key did its work wherever the focus was")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
