#!/usr/bin/env python3
"""Draws data/lower.gif and data/wider.gif, the two pictures of the material
library window's collapse/expand icon: a raised 28 x 28 button with an arrow
pointing left (lower: narrow the window) or right (wider: widen it).

The GIF89a files are written by this script alone (its own LZW encoder, no
imaging library), so the same script always gives the same bytes.

Run from anywhere: python3 tools/data/make_pictures.py
"""

import pathlib
import struct

SIZE = 28
FACE, SHADOW, LIGHT, INK = 0, 1, 2, 3
PALETTE = [(212, 208, 200), (96, 96, 96), (255, 255, 255), (0, 0, 96)]


def button_with_arrow(points_left):
    px = [[FACE] * SIZE for _ in range(SIZE)]
    # The head: a triangle with its point at column 6, nine columns long.
    for d in range(9):
        for y in range(13 - d, 15 + d):
            px[y][6 + d] = INK
    # The shaft behind it.
    for x in range(15, 22):
        for y in range(11, 17):
            px[y][x] = INK
    if not points_left:
        px = [list(reversed(row)) for row in px]
    # The raised edge: light above and left, shadow below and right.
    for i in range(SIZE):
        px[0][i] = px[i][0] = LIGHT
        px[SIZE - 1][i] = px[i][SIZE - 1] = SHADOW
    return [i for row in px for i in row]


def lzw(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    codes = []  # (code, width) in the order they are written

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    codes.append((clear, width))
    run = ()
    for k in indices:
        longer = run + (k,)
        if longer in table:
            run = longer
            continue
        codes.append((table[run], width))
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            # The decoder adds each entry one code later, so the width grows
            # once the next code no longer fits.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            codes.append((clear, width))
            table, next_code, width = reset()
        run = (k,)
    codes.append((table[run], width))
    codes.append((end, width))

    out = bytearray()
    acc = bits = 0
    for code, w in codes:
        acc |= code << bits
        bits += w
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(indices):
    depth = 2  # four colours
    head = b"GIF89a" + struct.pack("<HHBBB", SIZE, SIZE, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    table = b"".join(bytes(c) for c in PALETTE)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    data = lzw(indices, depth)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return head + table + image + bytes([depth]) + blocks + b"\x00" + b"\x3b"


def main():
    folder = pathlib.Path(__file__).resolve().parents[2] / "data"
    for name, left in (("lower.gif", True), ("wider.gif", False)):
        path = folder / name
        path.write_bytes(gif(button_with_arrow(left)))
        print(path)


if __name__ == "__main__":
    main()
