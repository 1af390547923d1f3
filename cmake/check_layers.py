#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""The layers point one way: every include of the project's sources, and every framework module.

    check_layers.py SOURCE_DIR [STAMP]

The folders of src/ are layers; each may include itself and the layers below it:

    app -> gui -> main -> sim -> audio -> lib -> platform
                  gui -> look                lib -> vst

The command-line tools (cli/) stand beside the application over its engine (main and below, and
cli/common); the build-time generators (tools/) over the engine's lower layers and look (and
each other's tables); the effect modules (modules/) and the instrument (plugins/) over vst alone.

Every #include of a project file is resolved as the compiler does (beside the including file
first, then from the project's source roots) and must stay inside what the including folder may
use. A quoted include that is no file of the project is refused, except the headers the build
generates. Each folder may also use only some of the framework's modules (<juce_xxx/...>).

Prints one line per include that points the wrong way and exits with 1 when there is one;
otherwise writes STAMP (when given) and exits with 0. The build runs it before it compiles any
layer, so a wrong-way include fails the build; the test command runs it too.
"""

import os
import re
import sys

# What each folder may include besides itself: layers of src/ by name, and "common" for the
# shared folder of its own tree (cli/common).
ENGINE = {"main", "sim", "audio", "lib", "platform", "vst"}
ALLOWED = {
    "src/app": {"gui", "look"} | ENGINE,
    "src/gui": {"look"} | ENGINE,
    "src/look": set(),
    "src/main": ENGINE - {"main"},
    "src/sim": {"audio", "lib", "platform", "vst"},
    "src/audio": {"lib", "platform", "vst"},
    "src/lib": {"platform", "vst"},
    "src/platform": set(),
    "src/vst": set(),
    "cli": ENGINE | {"common"},
    "tools": {"sim", "audio", "lib", "platform", "vst", "look"},
    "modules": {"vst"},
    "plugins": {"vst"},
}

# The framework's modules each folder may use.
CORE = {"juce_core", "juce_events", "juce_data_structures"}
AUDIO = {"juce_audio_basics", "juce_audio_devices", "juce_audio_formats", "juce_audio_processors"}
GUI = {"juce_graphics", "juce_gui_basics", "juce_gui_extra", "juce_opengl"}
MODULES = {
    "src/app": CORE | AUDIO | GUI,
    "src/gui": CORE | AUDIO | GUI,
    "src/look": CORE | {"juce_graphics"},
    "src/main": CORE | AUDIO,
    "src/sim": CORE | AUDIO,
    "src/audio": CORE | AUDIO | {"juce_graphics"},
    "src/lib": CORE | {"juce_graphics"},
    # The pedal's MIDI ports and the audio device types come from the framework's devices.
    "src/platform": CORE | {"juce_audio_devices"},
    "src/vst": set(),
    "cli": CORE | AUDIO | {"juce_graphics"},
    "tools": CORE | {"juce_graphics", "juce_gui_basics"},
    "modules": set(),
    "plugins": set(),
}

# Panels of the screens that stand side by side and share what both use through gui/jam: neither
# includes the other.
APART = {"src/gui/recorder": "src/gui/rhythmer", "src/gui/rhythmer": "src/gui/recorder"}

# Headers the build writes (into the build tree) that sources include.
GENERATED = {"ResImages.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def place_of(path, root):
    """The checked folder ("src/gui", "cli", ...) that holds `path`, or None."""
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] == "src" and len(rel) > 2:
        return "src/" + rel[1]
    if rel[0] in ("cli", "tools", "modules", "plugins") and len(rel) > 1:
        return rel[0]
    return None


def name_of(place, target, root):
    """What an include of `target` from `place` uses: a layer of src/, or "common"."""
    rel = os.path.relpath(target, root).split(os.sep)
    if rel[0] == "src":
        return rel[1]
    if rel[0] == place.split("/")[0] and len(rel) > 1 and rel[1] == "common":
        return "common"
    return None


def resolve(including, name, quoted, root, place):
    """The file an include names, as the compiler finds it; None when it is not in the project."""
    tree = place.split("/")[0]
    candidates = [os.path.join(root, "src", name)]
    if tree in ("cli", "tools"):
        candidates.append(os.path.join(root, tree, name))
    if quoted:
        candidates.insert(0, os.path.join(os.path.dirname(including), name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def check_file(path, root, place, problems):
    own = os.path.realpath(os.path.join(root, place))

    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue

            quoted, name = match.group(1) == '"', match.group(2)
            where = "%s:%d" % (os.path.relpath(path, root), number)

            if not quoted:
                module = name.split("/")[0]
                if module.startswith("juce_") and module not in MODULES[place]:
                    problems.append("%s: %s uses the framework's %s; it may use %s" % (
                        where, place, module, ", ".join(sorted(MODULES[place])) or "none of them"))
                continue

            target = resolve(path, name, quoted, root, place)

            if target is None:
                if os.path.basename(name) not in GENERATED:
                    problems.append("%s: includes \"%s\", which is not a file of the project" % (where, name))
                continue

            if target.startswith(own + os.sep):
                for folder, other in APART.items():
                    inside = os.path.join(root, folder) + os.sep
                    if path.startswith(inside) and target.startswith(os.path.join(root, other) + os.sep):
                        problems.append("%s: %s includes %s (\"%s\"); what both use belongs in src/gui/jam" % (
                            where, folder, other, name))
                continue

            used = name_of(place, target, root)

            if used is None:
                problems.append("%s: includes \"%s\", outside what %s may use" % (where, name, place))
            elif used not in ALLOWED[place]:
                problems.append("%s: %s includes %s (\"%s\"); %s may include %s" % (
                    where, place, used, name, place, ", ".join(sorted(ALLOWED[place])) or "only itself"))


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: check_layers.py SOURCE_DIR [STAMP]", file=sys.stderr)
        return 2

    root = os.path.realpath(sys.argv[1])
    problems = []

    for top in ("src", "cli", "tools", "modules", "plugins"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file_name in sorted(files):
                if not file_name.endswith((".h", ".cpp", ".in")):
                    continue

                path = os.path.join(folder, file_name)
                place = place_of(path, root)

                if place is None:
                    continue

                if place not in ALLOWED:
                    problems.append("%s: a folder the layers do not place" % place)
                    continue

                check_file(path, root, place, problems)

    for problem in sorted(set(problems)):
        print(problem)

    if problems:
        return 1

    if len(sys.argv) == 3:
        with open(sys.argv[2], "w") as stamp:
            stamp.write("ok\n")

    print("the layers point one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
