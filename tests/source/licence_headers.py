#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""scripts/add-licence-headers on a small tree of cases.

    licence_headers.py SCRIPT

Each case is a file, what it holds before and what it must hold after the script has run: the
two lines in the file's comment syntax where they belong, nothing for files the header is not for.
A second run changes nothing, --check names exactly the files the first run changed (and none
after it), and a file under another licence is named and left alone. Prints one line per fault
and exits with 1 when there is one.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SPDX = "SPDX-License-Identifier: GPL-3.0-or-later"
COPYRIGHT = "Copyright (C) 2026 The Qel Tools developers"
SLASH = "// %s\n// %s\n" % (SPDX, COPYRIGHT)
HASH = "# %s\n# %s\n" % (SPDX, COPYRIGHT)

# (path, before, after); after None: the file stays as it is.
CASES = [
    # C and C++: at the top, an empty line before what follows.
    ("src/a/Thing.cpp", "// Does a thing.\n\nint x;\n", SLASH + "\n// Does a thing.\n\nint x;\n"),
    ("src/a/Thing.h", "#pragma once\n", SLASH + "\n#pragma once\n"),
    ("cli/tool/Main.cc", "\nint main() {}\n", SLASH + "\nint main() {}\n"),
    ("src/sim/Table.cpp.in", "// Generated; do not edit.\n", SLASH + "\n// Generated; do not edit.\n"),
    ("tests/fixtures/Fixture.cpp", "int f();\n", SLASH + "\nint f();\n"),
    ("src/a/Empty.h", "", SLASH),
    ("src/a/Windows.cpp", "int y;\r\n", SLASH.replace("\n", "\r\n") + "\r\nint y;\r\n"),
    ("src/a/NoEnd.h", "int z;", SLASH + "\nint z;"),
    # Scripts: below the "#!" line (and Python's encoding line).
    ("tests/run.sh", "#!/bin/sh\necho hi\n", "#!/bin/sh\n" + HASH + "\necho hi\n"),
    ("scripts/tool", "#!/usr/bin/env bash\nset -e\n", "#!/usr/bin/env bash\n" + HASH + "\nset -e\n"),
    ("scripts/gen", "#!/usr/bin/env -S python3 -u\npass\n", "#!/usr/bin/env -S python3 -u\n" + HASH + "\npass\n"),
    ("cmake/Page.py", "#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n\"\"\"Doc.\"\"\"\n",
     "#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n" + HASH + "\n\"\"\"Doc.\"\"\"\n"),
    ("fuzz/seed.pl", "#!/usr/bin/perl\nprint 1;\n", "#!/usr/bin/perl\n" + HASH + "\nprint 1;\n"),
    ("bench/only-shebang.sh", "#!/bin/sh", "#!/bin/sh\n" + HASH),
    # CMake and make.
    ("CMakeLists.txt", "cmake_minimum_required(VERSION 3.22)\n", HASH + "\ncmake_minimum_required(VERSION 3.22)\n"),
    ("Makefile", "all:\n\ttrue\n", HASH + "\nall:\n\ttrue\n"),
    ("modules/CMakeLists.txt", "# Modules.\nadd_subdirectory(x)\n", HASH + "\n# Modules.\nadd_subdirectory(x)\n"),
    ("cmake/Find.cmake", "set(X 1)\n", HASH + "\nset(X 1)\n"),
    ("plugins/rules.mk", "X = 1\n", HASH + "\nX = 1\n"),
    # Half a header gets the other half; a whole one nothing; quoting the lines is not having them.
    ("tools/Half.cpp", "// %s\nint a;\n" % SPDX, SLASH + "int a;\n"),
    ("tools/OtherHalf.sh", "#!/bin/sh\n# %s\ntrue\n" % COPYRIGHT, "#!/bin/sh\n" + HASH + "true\n"),
    ("tools/Done.cpp", SLASH + "\nint b;\n", None),
    ("tools/Block.cpp", "/* %s */\n// %s\nint c;\n" % (SPDX, COPYRIGHT), None),
    ("scripts/quotes", "#!/usr/bin/env python3\n\"\"\"\n    # %s\n    # %s\n\"\"\"\n" % (SPDX, COPYRIGHT),
     "#!/usr/bin/env python3\n" + HASH + "\n\"\"\"\n    # %s\n    # %s\n\"\"\"\n" % (SPDX, COPYRIGHT)),
    # Not for the header: data, fixtures, seeds, other languages, other folders.
    ("scripts/notes", "plain text\n", None),
    ("scripts/ruby-tool", "#!/usr/bin/ruby\nputs 1\n", None),
    ("src/a/data.xml", "<a/>\n", None),
    ("tests/support/leaks.supp", "leak:libGL\n", None),
    ("tests/tools/archive-fixture/readme.txt", "abc\n", None),
    ("tests/tools/archive-fixture/inner/Looks.h", "int d;\n", None),
    ("fuzz/corpus/reader/seed.h", "#!/bin/sh\n", None),
    ("fuzz/regressions/reader/crash", "#!/bin/sh\n\xff\n", None),
    ("resources/Thing.cpp", "int e;\n", None),
    ("docs/build.sh", "#!/bin/sh\n", None),
    ("other/CMakeLists.txt", "set(Y 1)\n", None),
    ("src/.hidden/Thing.cpp", "int f;\n", None),
]


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("utf-8", "surrogateescape"))


def read(root, relative):
    with open(os.path.join(root, relative), "rb") as f:
        return f.read().decode("utf-8", "surrogateescape")


def run(script, *arguments):
    result = subprocess.run([sys.executable, script] + list(arguments), capture_output=True, text=True, check=False)
    return result.returncode, result.stdout.splitlines(), result.stderr


def named(lines):
    """The files named by the script's lines ("<path>: ...")."""
    return sorted(line.split(": ", 1)[0] for line in lines)


def main():
    script = os.path.abspath(sys.argv[1])
    faults = []
    work = tempfile.mkdtemp()

    try:
        tree = os.path.join(work, "tree")
        for relative, before, _ in CASES:
            write(tree, relative, before)
        to_change = sorted(relative for relative, before, after in CASES if after is not None and after != before)

        status, lines, errors = run(script, "--check", tree)
        if status != 1 or named(lines) != to_change:
            faults.append("--check before: status %d, named %s, expected 1 and %s %s"
                          % (status, named(lines), to_change, errors))

        status, lines, errors = run(script, tree)
        if status != 0 or named(lines) != to_change:
            faults.append("the run: status %d, named %s, expected 0 and %s %s" % (status, named(lines), to_change, errors))

        for relative, before, after in CASES:
            expected = before if after is None else after
            actual = read(tree, relative)
            if actual != expected:
                faults.append("%s:\n  expected: %r\n  actual:   %r" % (relative, expected, actual))

        status, lines, errors = run(script, tree)
        if status != 0 or lines:
            faults.append("the second run: status %d, changed %s %s" % (status, lines, errors))

        status, lines, errors = run(script, "--check", tree)
        if status != 0 or lines:
            faults.append("--check after: status %d, named %s %s" % (status, lines, errors))

        # A file under another licence is named by both modes and never changed.
        foreign = os.path.join(work, "foreign")
        mit = "// SPDX-License-Identifier: MIT\nint g;\n"
        write(foreign, "CMakeLists.txt", HASH)
        write(foreign, "src/Foreign.cpp", mit)
        for arguments in (["--check", foreign], [foreign]):
            status, lines, errors = run(script, *arguments)
            if status != 1 or named(lines) != ["src/Foreign.cpp"] or "MIT" not in "".join(lines):
                faults.append("%s on a file under MIT: status %d, %s %s" % (" ".join(arguments), status, lines, errors))
        if read(foreign, "src/Foreign.cpp") != mit:
            faults.append("the file under MIT was changed")

        # A wrong command line and a folder that is not a source tree change nothing.
        for arguments in (["--bogus", tree], ["--check", "--list", tree], [os.path.join(work, "nowhere")]):
            status, lines, _ = run(script, *arguments)
            if status != 2 or lines:
                faults.append("%s: status %d, %s, expected 2 and nothing on stdout" % (" ".join(arguments), status, lines))
    finally:
        shutil.rmtree(work)

    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
