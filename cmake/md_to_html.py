#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers
"""Turns the user documentation (docs/*.md) into plain HTML pages for Help > Getting Started.

Only what our own pages use: headings (with the anchors the table of contents links to),
paragraphs, bulleted and numbered lists (one level of nesting), tables, fenced code, inline
code, bold, italics, links and pictures. Links to another page (x.md) point to its HTML page.
Usage: md_to_html.py OUT_DIR PAGE.md...
"""
import html
import os
import re
import sys

STYLE = """body{background:#16171b;color:#e8e6e3;font:15px/1.5 sans-serif;max-width:52em;margin:2em auto;padding:0 1em}
a{color:#f2a33a}h1,h2,h3{color:#f2a33a}code,pre{background:#0f1013;border-radius:3px}
pre{padding:.6em;overflow:auto}code{padding:0 .25em}table{border-collapse:collapse}
td,th{border:1px solid #3a3d44;padding:.25em .5em}img{max-width:100%}"""


def anchor(text):
    text = re.sub(r"[`*_]", "", text.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        s = html.escape(part, quote=False)
        s = re.sub(r"!\[([^\]]*)\]\(([^)\s]+)\)", lambda m: '<img alt="%s" src="%s">' % (m.group(1), link(m.group(2))), s)
        s = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", lambda m: '<a href="%s">%s</a>' % (link(m.group(2)), m.group(1)), s)
        s = re.sub(r"\*\*([^*]+)\*\*", r"<strong>\1</strong>", s)
        s = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"<em>\1</em>", s)
        out.append(s)
    return "".join(out)


def link(target):
    if re.match(r"^[a-z]+:", target) or target.startswith("#"):
        return target
    path, _, frag = target.partition("#")
    if path.endswith(".md"):
        path = path[:-3] + ".html"
    return path + ("#" + frag if frag else "")


def convert(lines, title):
    out, para, lists, i = [], [], [], 0

    def flush():
        if para:
            out.append("<p>" + inline(" ".join(para)) + "</p>")
            para.clear()

    def close_lists(depth=0):
        while len(lists) > depth:
            out.append("</li></%s>" % lists.pop())

    while i < len(lines):
        line = lines[i].rstrip("\n")
        if line.startswith("```"):
            flush(); close_lists()
            code = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                code.append(lines[i].rstrip("\n"))
                i += 1
            out.append("<pre><code>" + html.escape("\n".join(code)) + "</code></pre>")
        elif m := re.match(r"^(#{1,6})\s+(.*)", line):
            flush(); close_lists()
            level, text = len(m.group(1)), m.group(2)
            out.append('<h%d id="%s">%s</h%d>' % (level, anchor(text), inline(text), level))
        elif line.startswith("|"):
            flush(); close_lists()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append([c.strip() for c in lines[i].strip().strip("|").split("|")])
                i += 1
            i -= 1
            out.append("<table>")
            for n, row in enumerate(rows):
                if n == 1 and all(re.match(r"^:?-+:?$", c) for c in row):
                    continue
                cell = "th" if n == 0 else "td"
                out.append("<tr>" + "".join("<%s>%s</%s>" % (cell, inline(c), cell) for c in row) + "</tr>")
            out.append("</table>")
        elif m := re.match(r"^(\s*)([-*]|\d+\.)\s+(.*)", line):
            flush()
            depth = 1 + len(m.group(1)) // 2
            kind = "ol" if m.group(2)[0].isdigit() else "ul"
            if depth > len(lists):
                while depth > len(lists):
                    out.append("<%s><li>" % kind)
                    lists.append(kind)
            else:
                close_lists(depth)
                out.append("</li><li>")
            out.append(inline(m.group(3)))
        elif not line.strip():
            flush()
            if i + 1 < len(lines) and not re.match(r"^\s*([-*]|\d+\.)\s+", lines[i + 1]):
                close_lists()
        elif lists and line.startswith("  "):
            out.append(" " + inline(line.strip()))
        else:
            close_lists()
            para.append(line.strip())
        i += 1
    flush(); close_lists()
    return ('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>%s</title><style>%s</style>'
            "</head><body>\n%s\n</body></html>\n" % (html.escape(title), STYLE, "\n".join(out)))


def main():
    if len(sys.argv) < 3:
        print("usage: md_to_html.py OUT_DIR PAGE.md...", file=sys.stderr)
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for page in sys.argv[2:]:
        with open(page, encoding="utf-8") as f:
            lines = f.readlines()
        title = next((l.lstrip("#").strip() for l in lines if l.startswith("# ")), os.path.basename(page))
        target = os.path.join(out_dir, os.path.basename(page)[:-3] + ".html")
        temporary = target + ".tmp"
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(convert(lines, "Qel Tools: " + title))
        os.replace(temporary, target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
