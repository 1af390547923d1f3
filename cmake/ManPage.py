#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""Writes a program's manual page from its --help text, so that the two say the same.

    ManPage.py PROGRAM NAME VERSION SUMMARY OUTPUT

runs `PROGRAM --help` and writes OUTPUT (troff, section 1): NAME from NAME and SUMMARY; SYNOPSIS
from the first line ("usage: ..." or "Usage: ..."); DESCRIPTION from the rest, where a line
indented by two spaces that starts with an option or a word followed by two spaces is an entry
of a list (lines indented further continue it), a line ending in a colon is a heading and any
other line is text; then the exit statuses the project's tools share, COPYRIGHT from the lines of
`PROGRAM --version` after its first, and SEE ALSO."""

import datetime
import os
import re
import subprocess
import sys

ENTRY = re.compile(r"^  (\S(?:.*?\S)?)(?: {2,}(\S.*))?$")


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + text) if text.startswith((".", "'")) else text


def entry_term(term):
    """The entry's first word (an option or a command) and its other options in bold, the
    arguments in italics."""
    words = []
    for i, word in enumerate(term.split(" ")):
        bold = i == 0 or word.lstrip("[").startswith("-")
        words.append(("\\fB%s\\fR" if bold else "\\fI%s\\fR") % escape(word))
    return " ".join(words)


def main():
    if len(sys.argv) != 6:
        print("usage: ManPage.py PROGRAM NAME VERSION SUMMARY OUTPUT", file=sys.stderr)
        return 2

    program, name, version, summary, output = sys.argv[1:]
    environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    result = subprocess.run([program, "--help"], capture_output=True, text=True, env=environment, check=False)

    if result.returncode != 0 or not result.stdout.strip():
        print("ManPage.py: %s --help failed" % program, file=sys.stderr)
        return 1

    version_run = subprocess.run([program, "--version"], capture_output=True, text=True, env=environment,
                                 check=False)
    version_lines = version_run.stdout.rstrip("\n").split("\n")

    if version_run.returncode != 0 or len(version_lines) < 2:
        print("ManPage.py: %s --version failed" % program, file=sys.stderr)
        return 1

    lines = result.stdout.rstrip("\n").split("\n")
    usage = re.sub(r"^[Uu]sage:\s*", "", lines[0])
    synopsis = usage[len(name):].strip() if usage.startswith(name) else usage
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or None
    date = (datetime.datetime.utcfromtimestamp(epoch) if epoch else datetime.datetime.utcnow()).strftime("%B %Y")

    out = [
        '.TH %s 1 "%s" "%s %s" "User Commands"' % (escape(name.upper()), date, escape(name), version),
        ".SH NAME",
        "%s \\- %s" % (escape(name), escape(summary)),
        ".SH SYNOPSIS",
        ".B %s" % escape(name),
        escape(synopsis),
        ".SH DESCRIPTION",
    ]

    state = "none"
    for line in lines[1:]:
        match = ENTRY.match(line)

        if not line.strip():
            state = "none"
        elif match and (match.group(2) is not None or line.lstrip().startswith("-")):
            out += [".TP", entry_term(match.group(1))]
            if match.group(2) is not None:
                out.append(escape(match.group(2)))
            state = "entry"
        elif state == "entry" and line.startswith("   "):
            out.append(escape(line.strip()))
        elif line.rstrip().endswith(":") and not line.startswith(" "):
            text, _, heading = line.strip()[:-1].rpartition(". ")
            if text:
                out += [".PP", escape(text + ".")]
            out.append('.SS "%s"' % escape(heading))
            state = "none"
        else:
            if state != "text":
                out.append(".PP")
            out.append(escape(line.strip()))
            state = "text"

    out += [
        ".SH EXIT STATUS",
        "0 when it did what was asked, 1 when the input was bad or the run failed (one line on",
        "standard error says why), 2 when the command line was wrong.",
        ".SH COPYRIGHT",
        "\n.br\n".join(escape(line) for line in version_lines[1:]),
        ".SH SEE ALSO",
        ", ".join("\\fB%s\\fR(1)" % escape(p) for p in ("qel-tools", "qel-archive", "qel-pedal", "qel-pitch",
                                                "qel-render-instrument", "qel-render-song", "qel-stretch",
                                                "qel-toolset", "qel-search")
                  if p != name),
    ]

    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")

    return 0


if __name__ == "__main__":
    sys.exit(main())
