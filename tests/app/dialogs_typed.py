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
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import App, Display, user  # noqa: E402

# Places in the main component (the layout of src/look/MainLayout.h and the panels).
SAVE_BUTTON = (414, 28)           # the project section's SAVE (Save As on a Tool Set never saved)
REC_BUTTON = (449, 114)           # Rec of the first recorder, the jam's first panel
DOWNLOAD_TAB = (270, 24)
SERVER_BUTTON = (150, 37 + 214)   # "Set download server..." on the download page
ADD_RHYTHM = (360, 153)           # the add strip under the first recorder: its rhythm machine half
TEMPO_FIELD = (601, 50)           # the rhythm panel's tempo, once the rhythm machine is the first panel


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
                    app = App(APP, display, home)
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
