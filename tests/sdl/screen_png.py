#!/usr/bin/env python3
"""Compares the pixels of palette-indexed screen PNGs (standard library only).

  screen_png.py A.png B.png   exit 0 when both hold the same 640x480 colour indices
"""
import struct
import sys
import zlib

STANDARD_PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_indices(path):
    """The image's palette indices, row by row, after checking that it is a screen PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header, palette = 8, b"", None, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour_type, _, _, interlace = header
    if colour_type != 3 or interlace != 0:
        raise ValueError(f"{path}: not a palette-indexed, non-interlaced PNG")
    if palette[:16] != STANDARD_PALETTE[:len(palette[:16])]:
        raise ValueError(f"{path}: palette entries are not the standard colours")
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 1] if i > 0 else 0
            up = previous[i]
            corner = previous[i - 1] if i > 0 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
        previous = line
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        row = []
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            row.append((byte >> shift) & mask)
        rows.append(row)
    return width, height, rows


def main():
    a, b = sys.argv[1], sys.argv[2]
    wa, ha, ra = read_indices(a)
    wb, hb, rb = read_indices(b)
    if (wa, ha) != (640, 480) or (wb, hb) != (640, 480):
        print(f"sizes differ from 640x480: {wa}x{ha}, {wb}x{hb}")
        return 1
    differing = [(x, y) for y in range(480) for x in range(640) if ra[y][x] != rb[y][x]]
    if differing:
        x, y = differing[0]
        print(f"{len(differing)} pixels differ; first at ({x}, {y}): {ra[y][x]} vs {rb[y][x]}")
        return 1
    lit = sum(1 for row in ra for v in row if v != 0)
    print(f"same pixels ({lit} not black)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
