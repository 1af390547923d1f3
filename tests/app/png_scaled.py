#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""Compares a window screenshot at scale 2 with the same window at scale 1.

    png_scaled.py ONE.png TWO.png

Checks, and prints one line per check:
  - TWO is exactly twice ONE's width and height;
  - layout: every region below, TWO averaged down 2 x 2, matches ONE (mean difference of the
    channels under LAYOUT_LIMIT of 255), so every section stands where it stands at 1x;
  - sharpness: on regions of text and edges drawn from the generated pictures, the edges of TWO are
    as narrow in its pixels as those of ONE in its own. An edge is a run of luma steps of one sign
    along a row or a column that rises or falls by STRONG at least; it counts rise / largest step
    pixels wide. The ratio of the mean width in TWO to that in ONE must stay under WIDTH_LIMIT. The same measure taken on ONE enlarged bilinearly (the picture drawn at 1x and
    magnified) must come out wide, which shows that the measure sees blur at all.
Exits 0 when all hold, 1 otherwise.

Regions are in the main component's pixels at 1x (src/look/MainLayout.h); the main component
sits at the window's bottom left inside its 1-pixel border (MAIN_HEIGHT, 500 unless given)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_region import read_png  # noqa: E402

MAIN_HEIGHT = int(os.environ.get("MAIN_HEIGHT", "500"))
LAYOUT_LIMIT = 14.0
WIDTH_LIMIT = 1.25
BLUR_MIN = 1.5
STRONG = 48.0

# x, y, w, h in the main component at 1x. The meters are left out: they move with the input.
LAYOUT = {
    "tab section": (0, 0, 300, 350),
    "project name and buttons": (300, 0, 180, 37),
    "pedal icon": (645, 0, 55, 37),
    "jam section": (300, 38, 400, 308),
    "effects editor": (1, 354, 652, 146),
}

SHARP = {
    "tab buttons (embedded pictures)": (0, 0, 300, 36),
    "project buttons (embedded pictures)": (300, 18, 180, 19),
    "pedal labels on the floor (effect pictures)": (30, 395, 420, 50),
    "knobs on the floor (effect pictures)": (60, 370, 420, 30),
}


def luma(px):
    return 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]


def load(path):
    width, height, channels, rows = read_png(path)
    if channels < 3:
        raise ValueError(path + ": not a colour picture")
    pixels = [[tuple(row[x * channels:x * channels + 3]) for x in range(width)] for row in rows]
    return width, height, pixels


def origin(height, scale):
    """The main component's top left corner in a screenshot of `height` pixels at `scale`."""
    return scale, height - scale - MAIN_HEIGHT * scale


def crop(pixels, height, scale, box):
    ox, oy = origin(height, scale)
    x, y, w, h = (v * scale for v in box)
    return [row[ox + x:ox + x + w] for row in pixels[oy + y:oy + y + h]]


def halve(region):
    out = []
    for y in range(0, len(region) - 1, 2):
        a, b = region[y], region[y + 1]
        out.append([tuple((a[x][c] + a[x + 1][c] + b[x][c] + b[x + 1][c]) / 4.0 for c in range(3))
                    for x in range(0, len(a) - 1, 2)])
    return out


def enlarge_bilinear(region):
    """Twice the size, each pixel interpolated from the four nearest of the source, as a
    magnified picture is drawn."""
    h, w = len(region), len(region[0])
    out = []
    for y2 in range(2 * h):
        fy = min(max((y2 + 0.5) / 2.0 - 0.5, 0.0), h - 1.0)
        y0 = int(fy)
        y1, ty = min(y0 + 1, h - 1), fy - int(fy)
        row = []
        for x2 in range(2 * w):
            fx = min(max((x2 + 0.5) / 2.0 - 0.5, 0.0), w - 1.0)
            x0 = int(fx)
            x1, tx = min(x0 + 1, w - 1), fx - int(fx)
            row.append(tuple(
                (region[y0][x0][c] * (1 - tx) + region[y0][x1][c] * tx) * (1 - ty)
                + (region[y1][x0][c] * (1 - tx) + region[y1][x1][c] * tx) * ty for c in range(3)))
        out.append(row)
    return out


def mean_difference(a, b):
    total, count = 0.0, 0
    for ra, rb in zip(a, b):
        for pa, pb in zip(ra, rb):
            total += sum(abs(pa[c] - pb[c]) for c in range(3))
            count += 3
    return total / max(count, 1)


def ramps(line):
    """The widths of the strong edges along a line of luma values: each run of steps of one sign
    that rises or falls by at least STRONG in all counts rise / largest step pixels wide (1 for a
    step in one pixel, 2 for a step spread evenly over two)."""
    widths, run, sign = [], [], 0
    for a, b in zip(line, line[1:]):
        d = b - a
        s = (d > 1.0) - (d < -1.0)
        if s != 0 and s == sign:
            run.append(abs(d))
            continue
        if run and sum(run) >= STRONG:
            widths.append(sum(run) / max(run))
        run, sign = ([abs(d)] if s != 0 else []), s
    if run and sum(run) >= STRONG:
        widths.append(sum(run) / max(run))
    return widths


def edge_width(region):
    """The mean width in pixels of the region's strong edges, across its rows and its columns."""
    lum = [[luma(p) for p in row] for row in region]
    widths = []
    for row in lum:
        widths += ramps(row)
    for x in range(len(lum[0])):
        widths += ramps([row[x] for row in lum])
    return sum(widths) / len(widths) if widths else None


def main():
    if len(sys.argv) != 3:
        print("usage: png_scaled.py ONE.png TWO.png", file=sys.stderr)
        return 2

    w1, h1, one = load(sys.argv[1])
    w2, h2, two = load(sys.argv[2])
    ok = True

    if (w2, h2) != (2 * w1, 2 * h1):
        print("FAIL size: %dx%d is not twice %dx%d" % (w2, h2, w1, h1))
        return 1
    print("ok   size: %dx%d is twice %dx%d" % (w2, h2, w1, h1))

    for name, box in LAYOUT.items():
        difference = mean_difference(halve(crop(two, h2, 2, box)), crop(one, h1, 1, box))
        good = difference < LAYOUT_LIMIT
        ok = ok and good
        print("%s layout of the %s: mean difference %.1f (limit %.0f)"
              % ("ok  " if good else "FAIL", name, difference, LAYOUT_LIMIT))

    for name, box in SHARP.items():
        small = crop(one, h1, 1, box)
        width1, width2 = edge_width(small), edge_width(crop(two, h2, 2, box))
        magnified = edge_width(enlarge_bilinear(small))
        if width1 is None or width2 is None or magnified is None:
            print("FAIL sharpness of the %s: no edges in the region" % name)
            ok = False
            continue
        ratio, blur = width2 / width1, magnified / width1
        good = ratio < WIDTH_LIMIT and blur > BLUR_MIN
        ok = ok and good
        print("%s sharpness of the %s: edges %.2f px wide at 2x, %.2f at 1x (ratio %.2f, limit %.2f); "
              "1x magnified: %.2f" % ("ok  " if good else "FAIL", name, width2, width1, ratio, WIDTH_LIMIT, blur))

    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
