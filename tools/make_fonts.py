#!/usr/bin/env python3
"""Makes the program's two fonts from Debian's public-domain FullCyrSlav console fonts.

Writes assets/vgarus.fnt (8x16, 256 glyphs in code page 866 order, 4096 bytes) and
platform/builtin_font_8x8.cpp (8x8, the graphics library's own font, same order).
Standard library only; the output depends on nothing but the two source fonts.

Usage: python3 tools/make_fonts.py [--font-dir DIR] [--out-dir DIR]
"""

import argparse
import codecs
import gzip
import os
import struct
import sys

FONT_16 = "FullCyrSlav-VGA16.psf.gz"
FONT_8 = "FullCyrSlav-VGA8.psf.gz"
DEFAULT_FONT_DIR = "/usr/share/consolefonts"

# The PC graphics characters shown for bytes 01h..1Fh; byte 00h is blank.
CONTROL_PICTURES = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
HOUSE = 0x2302  # byte 7Fh

# The FullCyrSlav fonts draw the two pointers of 10h and 11h only under the code points of
# the black triangles; those glyphs are the same shapes.
STAND_INS = {
    0x25BA: 0x25B6,  # black right-pointing pointer -> black right-pointing triangle
    0x25C4: 0x25C0,  # black left-pointing pointer -> black left-pointing triangle
}

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01


class FontError(Exception):
    pass


class PsfFont:
    """A console font: glyph bitmaps and the map from code points to glyph numbers."""

    def __init__(self, width, height, row_bytes, glyphs, unicode_map):
        self.width = width
        self.height = height
        self.row_bytes = row_bytes
        self.glyphs = glyphs
        self.unicode_map = unicode_map

    def rows_of(self, code_point):
        glyph = self.unicode_map.get(code_point)
        if glyph is None:
            return None
        # Only the leftmost byte of each row: the fonts used here are 8 pixels wide.
        data = self.glyphs[glyph]
        return bytes(data[r * self.row_bytes] for r in range(self.height))


def parse_psf1(data, name):
    if len(data) < 4:
        raise FontError(f"{name}: truncated header")
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    start = 4
    end = start + count * height
    if len(data) < end:
        raise FontError(f"{name}: truncated glyph data")
    glyphs = [data[start + g * height:start + (g + 1) * height] for g in range(count)]
    if not mode & PSF1_MODEHASTAB:
        raise FontError(f"{name}: no Unicode table")
    unicode_map = {}
    glyph = 0
    pos = end
    in_sequence = False
    while glyph < count:
        if pos + 2 > len(data):
            raise FontError(f"{name}: truncated Unicode table")
        (value,) = struct.unpack_from("<H", data, pos)
        pos += 2
        if value == PSF1_SEPARATOR:
            glyph += 1
            in_sequence = False
        elif value == PSF1_STARTSEQ:
            in_sequence = True  # combining sequences name no single code point
        elif not in_sequence:
            unicode_map.setdefault(value, glyph)
    return PsfFont(8, height, 1, glyphs, unicode_map)


def parse_psf2(data, name):
    if len(data) < 32:
        raise FontError(f"{name}: truncated header")
    (_, _, header_size, flags, count, glyph_size, height, width) = struct.unpack_from(
        "<8I", data, 0)
    row_bytes = (width + 7) // 8
    if glyph_size != row_bytes * height:
        raise FontError(f"{name}: glyph size does not match width and height")
    end = header_size + count * glyph_size
    if len(data) < end:
        raise FontError(f"{name}: truncated glyph data")
    glyphs = [data[header_size + g * glyph_size:header_size + (g + 1) * glyph_size]
              for g in range(count)]
    if not flags & PSF2_HAS_UNICODE_TABLE:
        raise FontError(f"{name}: no Unicode table")
    unicode_map = {}
    pos = end
    for glyph in range(count):
        stop = data.find(b"\xff", pos)
        if stop < 0:
            raise FontError(f"{name}: truncated Unicode table")
        entry = data[pos:stop]
        pos = stop + 1
        # Single code points come before the first 0xFE; sequences follow it.
        singles = entry.split(b"\xfe", 1)[0]
        for ch in singles.decode("utf-8"):
            unicode_map.setdefault(ord(ch), glyph)
    return PsfFont(width, height, row_bytes, glyphs, unicode_map)


def load_font(path):
    with gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb") as f:
        data = f.read()
    name = os.path.basename(path)
    if data.startswith(PSF1_MAGIC):
        font = parse_psf1(data, name)
    elif data.startswith(PSF2_MAGIC):
        font = parse_psf2(data, name)
    else:
        raise FontError(f"{name}: not a PSF font")
    if font.width != 8:
        raise FontError(f"{name}: glyphs are {font.width} pixels wide, not 8")
    return font


def code_point_of_byte(byte):
    if byte < 0x20:
        return CONTROL_PICTURES[byte]
    if byte < 0x7F:
        return byte
    if byte == 0x7F:
        return HOUSE
    return ord(codecs.decode(bytes([byte]), "cp866"))


def code_page_866_glyphs(font, name):
    """The 256 glyphs in byte order; fails on the first character the font lacks."""
    out = []
    for byte in range(256):
        if byte == 0:
            out.append(bytes(font.height))
            continue
        cp = code_point_of_byte(byte)
        rows = font.rows_of(cp)
        if rows is None and cp in STAND_INS:
            rows = font.rows_of(STAND_INS[cp])
        if rows is None:
            raise FontError(f"{name}: no glyph for byte {byte:02X}h (U+{cp:04X})")
        out.append(rows)
    return out


def cpp_source(glyphs, source_name):
    lines = [
        "// The built-in 8x8 font in code page 866 order: generated by tools/make_fonts.py",
        f"// from {source_name} (Debian console-setup, public domain). Do not edit.",
        '#include "platform/graphics.h"',
        "",
        "namespace vellumar {",
        "",
        "// clang-format off",
        "const std::uint8_t kBuiltinFont8x8[256][8] = {",
    ]
    for byte, rows in enumerate(glyphs):
        values = ", ".join(f"0x{r:02X}" for r in rows)
        lines.append(f"    {{{values}}},  // {byte:02X}")
    lines += [
        "};",
        "// clang-format on",
        "",
        "}  // namespace vellumar",
        "",
    ]
    return "\n".join(lines)


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font-dir", default=DEFAULT_FONT_DIR,
                        help="where the console-setup fonts are (default %(default)s)")
    parser.add_argument("--out-dir", default=repo,
                        help="tree to write assets/ and platform/ into (default: this repository)")
    args = parser.parse_args(argv)

    try:
        font16 = load_font(os.path.join(args.font_dir, FONT_16))
        font8 = load_font(os.path.join(args.font_dir, FONT_8))
        if font16.height != 16 or font8.height != 8:
            raise FontError("the source fonts are not 8x16 and 8x8")
        glyphs16 = code_page_866_glyphs(font16, FONT_16)
        glyphs8 = code_page_866_glyphs(font8, FONT_8)
    except (OSError, FontError) as e:
        print(f"make_fonts.py: {e}", file=sys.stderr)
        return 1

    fnt = b"".join(glyphs16)
    assert len(fnt) == 4096
    write_file(os.path.join(args.out_dir, "assets", "vgarus.fnt"), fnt)
    write_file(os.path.join(args.out_dir, "platform", "builtin_font_8x8.cpp"),
                     cpp_source(glyphs8, FONT_8).encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
