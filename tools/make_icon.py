#!/usr/bin/env python3
"""Makes the program's icon: a sine wave on the axes, in the screen's own 16 colours and font.

Writes assets/icons/hicolor/<N>x<N>/apps/vellumar.png for N in 16 24 32 48 64 128 192 256 512,
assets/icons/hicolor/scalable/apps/vellumar.svg, and hosts/sdl/window_icon_pixels.cpp (the
64x64 icon that the window shows, built into the window module). The picture is drawn pixel by
pixel at each size, as the program draws its screen: black ground, grey frame, white axes with
arrows, a yellow wave, and at the larger sizes the X and Y of the axes in the program's 8x16
font (assets/vgarus.fnt). Standard library only; the same input always gives the same bytes.

Usage: python3 tools/make_icon.py [--out-dir DIR]
"""

import argparse
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 192, 256, 512)
WINDOW_ICON_SIZE = 64

# The standard 16 colours of the screen, as the program's palette has them.
PALETTE = (
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
)
BLACK, BLUE, MAGENTA, LIGHT_GREY, DARK_GREY, YELLOW, WHITE = 0, 1, 5, 7, 8, 14, 15
CLEAR = 16  # outside the tile: transparent

GLYPH_HEIGHT = 16
LABEL_MIN_SIZE = 256  # below this the letters would crowd the picture


def load_font(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != 256 * GLYPH_HEIGHT:
        sys.exit(f"{path}: not an 8x16 font of 256 glyphs")
    return data


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[CLEAR] * size for _ in range(size)]

    def fill(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with both corners included, clipped to the canvas."""
        for y in range(max(0, y0), min(self.size - 1, y1) + 1):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.size - 1, x1) + 1):
                row[x] = colour

    def glyph(self, font, code, x0, y0, scale, colour):
        for row in range(GLYPH_HEIGHT):
            bits = font[code * GLYPH_HEIGHT + row]
            for col in range(8):
                if bits & (0x80 >> col):
                    self.fill(x0 + col * scale, y0 + row * scale,
                              x0 + col * scale + scale - 1, y0 + row * scale + scale - 1, colour)


def tile_corner_cut(size):
    """How many pixels each corner of the tile loses, row by row: a rounded pixel corner."""
    radius = max(1, size // 10)
    cuts = []
    for i in range(radius):
        # Distance of row i's inner edge from the corner circle's centre.
        dy = radius - i - 0.5
        cuts.append(radius - int(math.floor(math.sqrt(max(0.0, radius * radius - dy * dy)) + 0.5)))
    return cuts


def draw(size, font):
    c = Canvas(size)
    margin = max(1, size // 32) if size >= 24 else 0
    line = max(1, size // 48)  # the width of the axes and of the frame
    lo, hi = margin, size - 1 - margin

    # The tile: black ground with a grey frame, its corners rounded in whole pixels.
    cuts = tile_corner_cut(size - 2 * margin)
    for y in range(lo, hi + 1):
        i = min(y - lo, hi - y)
        cut = cuts[i] if i < len(cuts) else 0
        c.fill(lo + cut, y, hi - cut, y, LIGHT_GREY)
    inner_cuts = [max(0, k - line) for k in cuts]
    for y in range(lo + line, hi - line + 1):
        i = min(y - lo - line, hi - line - y)
        cut = inner_cuts[i] if i < len(inner_cuts) else 0
        c.fill(lo + line + cut, y, hi - line - cut, y, BLACK)

    # The axes through the middle, as on the program's screen, with arrows at their ends.
    inset = lo + line + max(1, size // 16)
    end = hi - line - max(1, size // 16)
    mid = size // 2
    half = line // 2
    c.fill(inset, mid - half, end, mid - half + line - 1, WHITE)
    c.fill(mid - half, inset, mid - half + line - 1, end, WHITE)
    head = max(2, size // 12)
    if size >= 32:
        # Two strokes back from each tip, as the program's axes end.
        for k in range(1, head + 1):
            for side in (-1, 1):
                x = end - k
                y = mid - half + side * k
                c.fill(x, y, x + line - 1, y + line - 1, WHITE)
                x = mid - half + side * k
                y = inset + k
                c.fill(x, y, x + line - 1, y + line - 1, WHITE)

    # The wave, drawn with a round brush so that its steep parts are as thick as the rest;
    # small icons get one period, larger ones a period and a half.
    periods = 1.5 if size >= 48 else 1.0
    amplitude = size * 0.27
    left, right = inset, end
    period = (right - left) / periods
    radius = max(0.5, size / 34)
    reach = int(math.ceil(radius))
    steps = (right - left) * 8
    for i in range(steps + 1):
        px = left + (right - left) * i / steps
        py = mid - amplitude * math.sin(2 * math.pi * (px - mid) / period)
        for y in range(int(py) - reach, int(py) + reach + 2):
            for x in range(int(px) - reach, int(px) + reach + 2):
                if left <= x <= right and (x + 0.5 - px) ** 2 + (y + 0.5 - py) ** 2 <= radius * radius:
                    c.fill(x, y, x, y, YELLOW)

    # The letters of the axes, in the program's font.
    if size >= LABEL_MIN_SIZE:
        scale = size // LABEL_MIN_SIZE
        gap = 2 * scale
        # X above the tip of its arrow, Y left of its axis at the top: where the wave is not.
        c.glyph(font, ord("X"), end - 8 * scale, mid - half - head - gap - GLYPH_HEIGHT * scale,
                scale, WHITE)
        c.glyph(font, ord("Y"), mid - half - head - gap - 8 * scale, inset, scale, WHITE)
    return c


def png_bytes(canvas):
    size = canvas.size
    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)  # no filter
        raw.extend(row)
    palette = b"".join(struct.pack(">I", rgb)[1:] for rgb in PALETTE) + b"\x00\x00\x00"
    alpha = b"\xff" * 16 + b"\x00"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
            chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def svg_text(canvas):
    """The largest picture as squares of colour, one run of a row at a time: the icon keeps
    its pixels at any size, as the program's screen does."""
    size = canvas.size
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
           f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">']
    for colour in sorted({p for row in canvas.pixels for p in row} - {CLEAR}):
        path = []
        for y, row in enumerate(canvas.pixels):
            x = 0
            while x < size:
                if row[x] != colour:
                    x += 1
                    continue
                start = x
                while x < size and row[x] == colour:
                    x += 1
                path.append(f"M{start} {y}h{x - start}v1h-{x - start}z")
        out.append(f'<path fill="#{PALETTE[colour]:06x}" d="{"".join(path)}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def window_icon_source(canvas):
    size = canvas.size
    lines = [
        "// The window's icon, made by tools/make_icon.py: do not edit by hand.",
        '#include "hosts/sdl/window_icon.h"',
        "",
        "namespace vellumar {",
        "",
        "// clang-format off",
        f"const std::array<std::uint8_t, {size} * {size}> kWindowIconPixels = {{",
    ]
    half = size // 2
    for row in canvas.pixels:
        for part in (row[:half], row[half:]):
            lines.append("    " + "".join(f"{p}," for p in part))
    lines += ["};", "// clang-format on", "", "}  // namespace vellumar", ""]
    return "\n".join(lines)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "w" if isinstance(data, str) else "wb"
    with open(path, mode) as f:
        f.write(data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", default=root, help="the tree to write into")
    args = parser.parse_args()
    font = load_font(os.path.join(root, "assets", "vgarus.fnt"))
    icons = os.path.join(args.out_dir, "assets", "icons", "hicolor")
    for size in SIZES:
        write(os.path.join(icons, f"{size}x{size}", "apps", "vellumar.png"), png_bytes(draw(size, font)))
    write(os.path.join(icons, "scalable", "apps", "vellumar.svg"), svg_text(draw(max(SIZES), font)))
    write(os.path.join(args.out_dir, "hosts", "sdl", "window_icon_pixels.cpp"),
          window_icon_source(draw(WINDOW_ICON_SIZE, font)))


if __name__ == "__main__":
    main()
