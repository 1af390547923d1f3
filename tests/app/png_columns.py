#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""Prints how many pixel columns of two equally sized rectangles of a PNG file differ:
png_columns.py FILE X1 Y1 X2 Y2 W H.

Coordinates count from the main component's top left corner, as png_region.py takes them
(MAIN_HEIGHT in the environment, 500 unless given). Two panels of the same kind drawn one above
the other differ only where their contents do: a waveform behind one slider and not the other
shows as columns that differ."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_region import read_png  # noqa: E402


def main():
    if len(sys.argv) != 8:
        print("usage: png_columns.py FILE X1 Y1 X2 Y2 W H", file=sys.stderr)
        return 2

    width, height, channels, rows = read_png(sys.argv[1])
    x1, y1, x2, y2, w, h = (int(v) for v in sys.argv[2:])
    top = height - int(os.environ.get("MAIN_HEIGHT", "500"))

    for x, y in ((x1, y1), (x2, y2)):
        if x < 0 or y < 0 or top < 0 or x + w > width or top + y + h > height:
            print("png_columns.py: a rectangle lies outside the picture", file=sys.stderr)
            return 1

    def column(x, y, c):
        return [bytes(rows[top + y + r][(x + c) * channels:(x + c + 1) * channels]) for r in range(h)]

    print(sum(1 for c in range(w) if column(x1, y1, c) != column(x2, y2, c)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
