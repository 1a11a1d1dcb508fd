#!/usr/bin/env python3
"""Turns the intro's generated pictures into PNG files, to look at them.

    scripts/qev-pictures-to-png.py BUILD_DIR/generated/qev_pictures.cpp OUT_DIR

Writes one PNG a picture (scaled 3x, dark pixels black on a pale LCD green)
and sheet.png with all 25 in the order they are shown.
"""
import os
import re
import struct
import sys
import zlib

W, H, SCALE = 128, 64, 3
INK, PAPER, FRAME = (16, 24, 16), (190, 208, 170), (90, 90, 90)


def pictures(source):
    text = open(source).read()
    found = re.findall(r"// (\w+)\n\s*\{([^}]*)\}", text)
    for name, body in found:
        data = [int(v, 16) for v in re.findall(r"0x[0-9a-f]{2}", body)]
        assert len(data) == 1024, name
        yield name, data


def pixel(data, x, y):
    # Bytes run backwards from the bottom-right corner, one 8-column strip
    # after another; the most significant bit is the leftmost pixel.
    return data[1023 - (64 * (x // 8) + y)] & (0x80 >> (x % 8)) != 0


def png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for rgb in row for c in rgb) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def scaled(data):
    rows = []
    for y in range(H):
        row = [INK if pixel(data, x, y) else PAPER for x in range(W) for _ in range(SCALE)]
        rows.extend([row] * SCALE)
    return rows


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    tiles = []
    for name, data in pictures(source):
        tile = scaled(data)
        png(os.path.join(out, name + ".png"), tile)
        tiles.append(tile)
    cols, gap = 5, 4
    tw, th = W * SCALE, H * SCALE
    lines = (len(tiles) + cols - 1) // cols
    sheet = [[FRAME] * (cols * (tw + gap) + gap) for _ in range(lines * (th + gap) + gap)]
    for i, tile in enumerate(tiles):
        ox, oy = gap + (i % cols) * (tw + gap), gap + (i // cols) * (th + gap)
        for y, row in enumerate(tile):
            sheet[oy + y][ox:ox + tw] = row
    png(os.path.join(out, "sheet.png"), sheet)


if __name__ == "__main__":
    main()
