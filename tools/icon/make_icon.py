#!/usr/bin/env python3
"""Draws the program's icon: a quartz crystal with its gold electrode over the
stack of coating layers it measures. Writes the SVG and PNGs of each size by
hand (standard library only), byte for byte the same on every run.

    python3 tools/icon/make_icon.py [OUT_DIR]   (default: packaging/icons)
"""
import math
import os
import struct
import sys
import zlib

NAME = "ru.vzr50.vzr"
SIZES = (16, 32, 48, 64, 128, 256)

# Shapes in a unit square, painted in order: (kind, geometry, colour).
BACK_TOP = (0x2B, 0x4C, 0x6F)
BACK_BOTTOM = (0x12, 0x24, 0x38)
LAYERS = [
    ((0.16, 0.64, 0.84, 0.70), (0xE8, 0xB1, 0x3A)),
    ((0.16, 0.70, 0.84, 0.76), (0x4C, 0xC3, 0xB5)),
    ((0.16, 0.76, 0.84, 0.82), (0xE8, 0xB1, 0x3A)),
    ((0.16, 0.82, 0.84, 0.86), (0x4C, 0xC3, 0xB5)),
]
DISC = ((0.5, 0.38), 0.26, (0xD9, 0xE0, 0xE8))
DISC_RIM = ((0.5, 0.38), 0.26, 0.022, (0x8C, 0x9B, 0xAB))
ELECTRODE = ((0.5, 0.38), 0.14, (0xE0, 0xA8, 0x2E))
TAB = ((0.5, 0.355, 0.75, 0.405), (0xE0, 0xA8, 0x2E))
CORNER = 0.19
MARGIN = 0.03


def in_rounded_square(x, y):
    lo, hi = MARGIN, 1.0 - MARGIN
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + CORNER), hi - CORNER)
    cy = min(max(y, lo + CORNER), hi - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def colour_at(x, y):
    """The colour at a point, or None outside the icon."""
    if not in_rounded_square(x, y):
        return None
    t = (y - MARGIN) / (1.0 - 2 * MARGIN)
    c = tuple(a + (b - a) * t for a, b in zip(BACK_TOP, BACK_BOTTOM))
    for (x0, y0, x1, y1), colour in LAYERS:
        if x0 <= x <= x1 and y0 <= y < y1:
            c = colour
    (dx, dy), r, colour = DISC
    d = math.hypot(x - dx, y - dy)
    if d <= r:
        c = colour
    (ex, ey), er, ecolour = ELECTRODE
    (tx0, ty0, tx1, ty1), tcolour = TAB
    if math.hypot(x - ex, y - ey) <= er or (tx0 <= x <= tx1 and ty0 <= y <= ty1):
        c = ecolour
    _, rr, width, rim = DISC_RIM
    if rr - width <= d <= rr:
        c = rim
    return c


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size,
                                  (py + (sy + 0.5) / samples) / size)
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += c[i]
            if covered:
                row += bytes(int(round(v / covered)) for v in acc)
                row.append(int(round(255 * covered / samples ** 2)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def hexc(c):
    return "#%02x%02x%02x" % tuple(int(round(v)) for v in c)


def svg():
    s = 256
    def u(v):
        return ("%.2f" % (v * s)).rstrip("0").rstrip(".")
    side = 1.0 - 2 * MARGIN
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '  <defs>',
           '    <linearGradient id="back" x1="0" y1="0" x2="0" y2="1">',
           '      <stop offset="0" stop-color="%s"/>' % hexc(BACK_TOP),
           '      <stop offset="1" stop-color="%s"/>' % hexc(BACK_BOTTOM),
           '    </linearGradient>',
           '    <clipPath id="disc"><circle cx="%s" cy="%s" r="%s"/></clipPath>'
           % (u(DISC[0][0]), u(DISC[0][1]), u(DISC[1])),
           '  </defs>',
           '  <rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="url(#back)"/>'
           % (u(MARGIN), u(MARGIN), u(side), u(side), u(CORNER))]
    for (x0, y0, x1, y1), colour in LAYERS:
        out.append('  <rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>'
                   % (u(x0), u(y0), u(x1 - x0), u(y1 - y0), hexc(colour)))
    (dx, dy), r, colour = DISC
    out.append('  <circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (u(dx), u(dy), u(r), hexc(colour)))
    (ex, ey), er, ecolour = ELECTRODE
    (tx0, ty0, tx1, ty1), _ = TAB
    out.append('  <g fill="%s" clip-path="url(#disc)">' % hexc(ecolour))
    out.append('    <circle cx="%s" cy="%s" r="%s"/>' % (u(ex), u(ey), u(er)))
    out.append('    <rect x="%s" y="%s" width="%s" height="%s"/>'
               % (u(tx0), u(ty0), u(tx1 - tx0), u(ty1 - ty0)))
    out.append('  </g>')
    _, rr, width, rim = DISC_RIM
    out.append('  <circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"/>'
               % (u(dx), u(dy), u(rr - width / 2), hexc(rim), u(width)))
    out.append('</svg>')
    return "\n".join(out) + "\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "icons")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, NAME + ".svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(out, "%s-%d.png" % (NAME, size)), "wb") as f:
            f.write(png(size, render(size)))


if __name__ == "__main__":
    main()
