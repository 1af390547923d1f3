#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

"""Prints a digest of the pixels of a rectangle of a PNG file: png_region.py FILE X Y W H.

X and Y count from the main component's top left corner, which sits at the bottom left of a
window screenshot (the title and menu bars above it): the offset is taken from the picture's
height and the main component's height (MAIN_HEIGHT, 500 pixels unless given in the
environment). Reads 8-bit greyscale, RGB and RGBA PNG files without interlacing, as the
application writes them."""

import hashlib
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()

    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")

    pos, idat, header = 8, b"", None

    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length

        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break

    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)

    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("unsupported PNG layout")

    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)

    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])

        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0

            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else upleft)) & 255

        rows.append(line)
        previous = line

    return width, height, channels, rows


def main():
    if len(sys.argv) != 6:
        print("usage: png_region.py FILE X Y W H", file=sys.stderr)
        return 2

    width, height, channels, rows = read_png(sys.argv[1])
    x, y, w, h = (int(v) for v in sys.argv[2:])
    top = height - int(os.environ.get("MAIN_HEIGHT", "500"))

    if x < 0 or y < 0 or top < 0 or x + w > width or top + y + h > height:
        print("png_region.py: the rectangle lies outside the picture", file=sys.stderr)
        return 1

    digest = hashlib.sha256()

    for row in rows[top + y:top + y + h]:
        digest.update(bytes(row[x * channels:(x + w) * channels]))

    print(digest.hexdigest())
    return 0


if __name__ == "__main__":
    sys.exit(main())
