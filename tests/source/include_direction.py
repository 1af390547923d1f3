#!/usr/bin/env python3
"""The layers of src/ point one way.

    include_direction.py SOURCE_DIR

Every #include of a file under src/ is resolved as the compiler does (beside the including file
first, then from src/) and must point to the including folder itself or to a folder below it:

    app -> gui -> main -> sim -> audio -> lib / platform / vst

with look/ (the palette and the layout tables) below gui and above nothing: it includes only the
framework. A quoted include that is not a file of src/ (a file under tools/, cli/ or anywhere
else outside src/, reached through an include path) is refused too, except the headers the build
generates. Prints one line per include that points the wrong way and exits with 1 when there is
one, 0 otherwise.
"""

import os
import re
import sys

FLOOR = {"lib", "platform", "vst"}

# What each folder of src/ may include besides itself.
ALLOWED = {
    "app": {"gui", "look", "main", "sim", "audio"} | FLOOR,
    "gui": {"look", "main", "sim", "audio"} | FLOOR,
    "look": set(),
    "main": {"sim", "audio"} | FLOOR,
    "sim": {"audio"} | FLOOR,
    "audio": set(FLOOR),
    "lib": set(FLOOR),
    "platform": set(FLOOR),
    "vst": set(FLOOR),
}

# Headers the build writes (into the build tree) that sources of src/ include.
GENERATED = {"ResImages.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path, src):
    """The top folder under src/ that holds `path`, or None when it is outside src/."""
    rel = os.path.relpath(path, src)
    if rel.startswith(".."):
        return None
    return rel.split(os.sep)[0]


def resolve(including, name, quoted, src):
    """The file an include names, as the compiler finds it; None when it is not in the tree."""
    candidates = [os.path.join(src, name)]
    if quoted:
        candidates.insert(0, os.path.join(os.path.dirname(including), name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: include_direction.py SOURCE_DIR", file=sys.stderr)
        return 2

    src = os.path.realpath(os.path.join(sys.argv[1], "src"))
    problems = []
    unknown_folders = set()

    for folder, _, files in os.walk(src):
        for file_name in sorted(files):
            if not file_name.endswith((".h", ".cpp", ".in")):
                continue

            path = os.path.join(folder, file_name)
            layer = folder_of(path, src)

            if layer not in ALLOWED:
                unknown_folders.add(layer)
                continue

            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue

                    quoted, name = match.group(1) == '"', match.group(2)
                    where = "%s:%d" % (os.path.relpath(path, os.path.dirname(src)), number)
                    target = resolve(path, name, quoted, src)

                    if target is None:
                        if quoted and os.path.basename(name) not in GENERATED:
                            problems.append("%s: includes \"%s\", which is not a file of src/" % (where, name))
                        continue

                    to = folder_of(target, src)

                    if to is None:
                        problems.append("%s: includes \"%s\", outside src/" % (where, name))
                    elif to != layer and to not in ALLOWED[layer]:
                        problems.append("%s: %s includes %s (\"%s\"); %s may include %s" % (
                            where, layer, to, name, layer, ", ".join(sorted(ALLOWED[layer])) or "only itself"))

    for layer in sorted(unknown_folders):
        problems.append("src/%s: a folder this check does not place in the layers" % layer)

    for problem in problems:
        print(problem)

    if problems:
        return 1

    print("the layers of src/ point one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
