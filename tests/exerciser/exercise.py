#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""The command exerciser's harness: runs walks of the real application and reports the failing ones.

  exercise.py EXERCISER --seeds 1,2,3 [--steps N] [--jobs J]   fixed seeds (the test command)
  exercise.py EXERCISER --soak SECONDS [--steps N] [--jobs J]  new seeds until the time is up
  exercise.py EXERCISER --replay FILE...                       walks kept in files (regression rows)
  exercise.py EXERCISER --table crash|replacement [--jobs J]   the tables of walks written here
  exercise.py EXERCISER --shrink FILE [--out FILE]             shortens a failing walk to the steps
                                                               that matter

Each walk runs in a fresh home on an X display of its own (Xvfb with GLX; every other walk with
the openbox window manager), its working folder inside that home. A step that quits the
application (Exit, or the window's close button) ends that run; the next run starts the
application again in the same home and goes on from the next step, as a user starting it again
would. A walk fails on a crash, a sanitizer report, a hang, a broken invariant (the exerciser
checks the user folder after every step) or a dialog that cannot be closed. A failing walk is
written to the failures folder with its log, so that it can be replayed and shortened.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.join(HERE, "..", "support", "lsan-gl.supp")
RUN_LIMIT_SECONDS = 900

SANITIZER_LINE = re.compile(r"(ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Undefined|Leak))")


class Walk:
    """One walk: its steps, its home and display, and what happened."""

    def __init__(self, exerciser, name, steps_file, work, window_manager):
        self.exerciser = exerciser
        self.name = name
        self.steps_file = steps_file
        self.work = work
        self.window_manager = window_manager
        self.failure = None  # (kind, detail) when the walk failed
        self.log = []

    def steps(self):
        with open(self.steps_file, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f if line.split("#", 1)[0].strip()]

    def run(self):
        home = os.path.join(self.work, "home")
        os.makedirs(os.path.join(home, "run"), exist_ok=True)
        os.chmod(os.path.join(home, "run"), 0o700)
        os.makedirs(os.path.join(home, "cwd"), exist_ok=True)

        display, xvfb, wm = start_display(self.work, self.window_manager)

        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": os.path.join(home, "run"),
            "DISPLAY": display,
            "ASAN_OPTIONS": "handle_abort=1:detect_leaks=1:abort_on_error=0",
            "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
            "LSAN_OPTIONS": "suppressions=" + os.path.abspath(SUPPRESSIONS),
        })

        total = len(self.steps())
        start = 0
        try:
            while self.failure is None:
                status, output = self.run_once(env, start, os.path.join(home, "cwd"))
                self.log.extend(output)
                quit_at = [int(m.group(1)) for m in (re.match(r"QUIT (-?\d+)", l) for l in output) if m]
                reports = [l for l in output if SANITIZER_LINE.search(l)]
                fails = [l for l in output if l.startswith("FAIL ")]

                if reports:
                    self.failure = ("sanitizer", reports[0].strip())
                elif fails:
                    self.failure = (fails[0].split()[1].rstrip(":"), fails[0][5:].strip())
                elif status is None:
                    self.failure = ("timeout", "the run did not end in %d s" % RUN_LIMIT_SECONDS)
                elif status != 0:
                    self.failure = ("crash", "exit status %d (%s)" % (status, describe_status(status)))
                elif quit_at and quit_at[-1] + 1 < total:
                    start = quit_at[-1] + 1
                    continue
                else:
                    problem = check_documents(home)
                    if problem:
                        self.failure = ("invariant", problem)
                break
        finally:
            stop_display(xvfb, wm)

        return self.failure is None

    def run_once(self, env, start, cwd):
        command = [self.exerciser, "--run", self.steps_file, "--from", str(start)]
        self.log.append("# run from step %d" % start)
        process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, errors="replace", start_new_session=True)
        lines = []

        def read():
            for line in process.stdout:
                lines.append(line.rstrip("\n"))

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        try:
            status = process.wait(timeout=RUN_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
        reader.join(timeout=10)
        return status, lines

    def report(self):
        kind, detail = self.failure
        steps = [l for l in self.log if l.startswith("STEP ")]
        text = ["FAIL %s (%s): %s" % (self.name, kind, detail), "  the last steps:"]
        text += ["    " + l for l in steps[-12:]]
        sanitizer = [l for l in self.log if SANITIZER_LINE.search(l) or l.lstrip().startswith("#")]
        if sanitizer:
            text.append("  the report:")
            text += ["    " + l for l in sanitizer[:40]]
        return "\n".join(text)


def describe_status(status):
    if status < 0:
        return "signal " + signal.Signals(-status).name
    if status > 128:
        return "signal %d" % (status - 128)
    return {3: "invariant", 4: "hang", 5: "stuck dialog", 6: "bad steps"}.get(status, "error")


def start_display(work, window_manager):
    """An Xvfb of its own (GLX on: the stages draw with Mesa's software renderer), and openbox."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    display = ":" + number.decode().strip()
    wm = None
    if window_manager and shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    return display, xvfb, wm


def stop_display(xvfb, wm):
    for p in (wm, xvfb):
        if p is not None:
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()


def check_documents(home):
    """After the last quit: the settings file and every Tool Set document parse."""
    root = os.path.join(home, "Documents", "Yosk", "Qel Tools")
    files = [os.path.join(root, "setting", "QelToolsP4v.xml")]
    toolsets = os.path.join(root, "toolsets")
    if os.path.isdir(toolsets):
        files += [os.path.join(toolsets, f) for f in os.listdir(toolsets) if f.endswith(".xml")]
    for f in files:
        if os.path.isfile(f) and os.path.getsize(f) > 0:
            try:
                xml.dom.minidom.parse(f)
            except Exception as e:  # any parse error is the finding
                return "%s does not parse after the quit: %s" % (f, e)
    if not os.path.isfile(files[0]):
        return "no settings file was written"
    return None


USER = "~/Documents/Yosk/Qel Tools"


def crash_table():
    """The rhythm machine (with or without) x the 3D stage (on or off), each walk crossed with what
    crashed there: Play, Stop, Save As, an import whose name is taken (OK, Rename, Cancel), New and
    Quit; the settings name the Tool Set that was current at the quit."""
    walks = {}
    for rhythm in (True, False):
        for stage in (True, False):
            play = "at PlayButton 10 10 left" if rhythm else "at Play 10 10 left"
            stop = "at StopButton 10 10 left" if rhythm else "at Stop 10 10 left"
            jam = ["at JamItemAdder 60 10 left", "wait 1500"] if rhythm else []
            s = [] if stage else ["key ctrl + d", "wait 800"]
            s += jam + [
                "command 0x2003 | type:My First Jam",
                "expect %s/toolsets/My First Jam.xml" % USER,
                "command 0x2048 | type:My First Jam",
                "expect ~/Documents/My First Jam.yts",
                play, "wait 1500", stop, "wait 500",
                "command 0x2003 | type:Second Jam",
                "expect %s/toolsets/Second Jam.xml" % USER,
            ]
            for answer in ("ok", "rename; type:Imported Jam", "cancel"):
                s += [play, "wait 1000", "command 0x2040 | ask:ok; type:My First Jam.yts; " + answer, "wait 1500"] + jam
            s += ["expect %s/toolsets/Imported Jam.xml" % USER]
            s += [play, "wait 800", "command 0x2000 | ask:ok; type:Third Jam", "wait 1000"] + jam
            s += [play, "wait 800", "key ctrl + q | ok",
                  "expect %s/setting/QelToolsP4v.xml contains Third Jam" % USER]
            walks["crash-%s-rhythm-stage-%s" % ("with" if rhythm else "without", "on" if stage else "off")] = s
    return walks


def replacement_table():
    """The Tool Set replaced (a demo, Open, New, the rhythm panel closed) with the stages on or
    off, while the jam is idle, playing or recording: no crash, and no stage window left behind
    (the exerciser checks the main window's X windows after every step)."""
    walks = {}
    replacements = {
        "demo": "command 0x2100 | ask:ok",
        "open": "command 0x2001 | ask:ok; type:Jam.xml",
        "new": "command 0x2000 | ask:ok; type:Fresh Jam",
        "close-rhythm": "at ItemClose 5 5 left | ok",
    }
    for stage in (True, False):
        s = [] if stage else ["key ctrl + d", "wait 800"]
        s += ["at JamItemAdder 60 10 left", "wait 1500", "command 0x2003 | type:Jam"]
        for state in ("idle", "playing", "recording"):
            for name, replace in replacements.items():
                # Each replacement starts from the saved Tool Set "Jam" with its rhythm machine.
                s += ["command 0x2001 | ask:ok; type:Jam.xml", "wait 1500"]
                s += ["at JamItemAdder 60 10 left", "wait 1200"]
                if state == "playing":
                    s += ["at PlayButton 10 10 left", "wait 1000"]
                if state == "recording":
                    s += ["at Rec 10 10 left", "at PlayButton 10 10 left", "wait 1500"]
                s += [replace, "wait 1500"]
        s += ["key ctrl + q | ok"]
        walks["replace-stage-%s" % ("on" if stage else "off")] = s
    return walks


TABLES = {"crash": crash_table, "replacement": replacement_table}


def plan(exerciser, seed, steps, path):
    subprocess.run([exerciser, "--plan", str(seed), str(steps), path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_walks(exerciser, walks, jobs, failures_dir):
    """Runs the walks, `jobs` at a time; prints each failure and keeps it. Answers the failed ones."""
    failed = []
    lock = threading.Lock()
    queue = list(walks)

    def worker():
        while True:
            with lock:
                if not queue:
                    return
                walk = queue.pop(0)
            began = time.time()
            ok = walk.run()
            with lock:
                took = time.time() - began
                if ok:
                    print("ok   %s (%d steps, %.0f s)" % (walk.name, len(walk.steps()), took), flush=True)
                else:
                    failed.append(walk)
                    print(walk.report(), flush=True)
                    keep(walk, failures_dir)

    threads = [threading.Thread(target=worker) for _ in range(max(1, jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failed


def keep(walk, failures_dir):
    os.makedirs(failures_dir, exist_ok=True)
    base = os.path.join(failures_dir, walk.name)
    shutil.copy(walk.steps_file, base + ".steps")
    with open(base + ".log", "w", encoding="utf-8") as f:
        f.write("\n".join(walk.log) + "\n")
    print("  kept: %s.steps (replay: exercise.py EXERCISER --replay %s.steps; shorten: --shrink)" % (base, base),
          flush=True)


def shrink(exerciser, steps_file, out, work_root):
    """Delta debugging over the steps: the smallest walk found that fails the same way."""
    with open(steps_file, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.split("#", 1)[0].strip()]

    def fails(candidate, counter=[0]):
        counter[0] += 1
        work = tempfile.mkdtemp(prefix="shrink-", dir=work_root)
        path = os.path.join(work, "walk.steps")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(candidate) + "\n")
        walk = Walk(exerciser, "shrink-%d" % counter[0], path, work, window_manager=False)
        ok = walk.run()
        shutil.rmtree(work, ignore_errors=True)
        result = not ok and walk.failure[0] == expected[0]
        print("  try %d: %d steps -> %s" % (counter[0], len(candidate), walk.failure if walk.failure else "passes"),
              flush=True)
        return result

    work = tempfile.mkdtemp(prefix="shrink-", dir=work_root)
    first = Walk(exerciser, "shrink-0", steps_file, work, window_manager=False)
    if first.run():
        print("the walk passes: nothing to shorten")
        return 1
    expected = first.failure
    print("shortening a walk of %d steps that fails with %s" % (len(lines), expected), flush=True)

    n = 2
    while len(lines) >= 2:
        chunk = max(1, len(lines) // n)
        reduced = False
        for i in range(0, len(lines), chunk):
            complement = lines[:i] + lines[i + chunk:]
            if complement and fails(complement):
                lines = complement
                n = max(n - 1, 2)
                reduced = True
                break
        if not reduced:
            if n >= len(lines):
                break
            n = min(len(lines), n * 2)

    with open(out, "w", encoding="utf-8") as f:
        f.write("# shortened from %s: fails with %s\n" % (os.path.basename(steps_file), expected[0]))
        f.write("\n".join(lines) + "\n")
    print("%d steps kept in %s" % (len(lines), out))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("exerciser")
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--seeds")
    mode.add_argument("--soak", type=int, metavar="SECONDS")
    mode.add_argument("--replay", nargs="+", metavar="FILE")
    mode.add_argument("--shrink", metavar="FILE")
    mode.add_argument("--table", choices=sorted(TABLES))
    parser.add_argument("--steps", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--out")
    parser.add_argument("--failures", default=os.path.join(os.getcwd(), "exerciser-failures"))
    args = parser.parse_args()

    exerciser = os.path.abspath(args.exerciser)
    work_root = tempfile.mkdtemp(prefix="qel-exercise-")
    try:
        if args.shrink:
            out = args.out or re.sub(r"(\.steps)?$", ".short.steps", args.shrink, count=1)
            return shrink(exerciser, args.shrink, out, work_root)

        walks = []

        def add(name, steps_file, window_manager):
            work = os.path.join(work_root, name)
            os.makedirs(work, exist_ok=True)
            walks.append(Walk(exerciser, name, steps_file, work, window_manager))

        if args.table:
            for name, steps in TABLES[args.table]().items():
                os.makedirs(os.path.join(work_root, name), exist_ok=True)
                path = os.path.join(work_root, name, "walk.steps")
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join(steps) + "\n")
                add(name, path, window_manager=True)
            failed = run_walks(exerciser, walks, args.jobs, args.failures)
        elif args.replay:
            for path in args.replay:
                add(os.path.splitext(os.path.basename(path))[0], os.path.abspath(path), window_manager=True)
            failed = run_walks(exerciser, walks, args.jobs, args.failures)
        elif args.seeds:
            for seed in [int(s) for s in args.seeds.split(",")]:
                name = "seed-%d" % seed
                os.makedirs(os.path.join(work_root, name), exist_ok=True)
                path = os.path.join(work_root, name, "walk.steps")
                plan(exerciser, seed, args.steps, path)
                add(name, path, window_manager=seed % 2 == 1)
            failed = run_walks(exerciser, walks, args.jobs, args.failures)
        else:
            end = time.time() + args.soak
            failed = []
            rng = random.Random()
            while time.time() < end:
                batch = []
                for _ in range(max(1, args.jobs)):
                    seed = rng.randrange(1, 2 ** 31)
                    name = "seed-%d" % seed
                    os.makedirs(os.path.join(work_root, name), exist_ok=True)
                    path = os.path.join(work_root, name, "walk.steps")
                    plan(exerciser, seed, args.steps, path)
                    batch.append(Walk(exerciser, name, path, os.path.join(work_root, name), seed % 2 == 1))
                failed += run_walks(exerciser, batch, args.jobs, args.failures)
                for w in batch:
                    shutil.rmtree(w.work, ignore_errors=True)
            print("soak: %d failing seed(s)%s" % (len(failed), ": " + ", ".join(w.name for w in failed) if failed else ""))

        return 1 if failed else 0
    finally:
        shutil.rmtree(work_root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
