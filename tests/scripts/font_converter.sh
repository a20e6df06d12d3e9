#!/usr/bin/env bash
# The font converter: it regenerates the committed fonts byte for byte, and their glyphs look right.
set -euo pipefail

src="${VELLUMAR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
fonts=/usr/share/consolefonts
for f in FullCyrSlav-VGA16.psf.gz FullCyrSlav-VGA8.psf.gz; do
  if [[ ! -f "$fonts/$f" ]]; then
    echo "SKIP: $fonts/$f is missing (install Debian's console-setup-linux package)"
    exit 77
  fi
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

python3 "$src/tools/make_fonts.py" --font-dir "$fonts" --out-dir "$out"

cmp "$out/assets/vgarus.fnt" "$src/assets/vgarus.fnt"
cmp "$out/platform/builtin_font_8x8.cpp" "$src/platform/builtin_font_8x8.cpp"

# A second run gives the same bytes.
python3 "$src/tools/make_fonts.py" --font-dir "$fonts" --out-dir "$out/again"
cmp "$out/assets/vgarus.fnt" "$out/again/assets/vgarus.fnt"

size=$(stat -c %s "$src/assets/vgarus.fnt")
if [[ "$size" -ne 4096 ]]; then
  echo "FAIL: vgarus.fnt is $size bytes, not 4096"
  exit 1
fi

# The glyph checks read the PSF on their own, without the converter's code.
python3 - "$src/assets/vgarus.fnt" "$fonts/FullCyrSlav-VGA16.psf.gz" \
  "$src/platform/builtin_font_8x8.cpp" <<'PY'
import gzip, re, sys

fnt = open(sys.argv[1], "rb").read()
psf = gzip.open(sys.argv[2]).read()
cpp = open(sys.argv[3]).read()
failures = []

def glyph(c):
    return fnt[16 * c:16 * c + 16]

def runs(row):
    bits = format(row, "08b")
    return [m.span() for m in re.finditer("1+", bits)]

# D2h, the box-drawing character: one full bar, blank above, two stems below it to the bottom.
g = glyph(0xD2)
bar = [r for r in range(16) if g[r] == 0xFF]
if len(bar) != 1:
    failures.append(f"D2h: expected one full-width bar row, got rows {bar}")
else:
    b = bar[0]
    if any(g[r] for r in range(b)):
        failures.append("D2h: ink above the bar")
    stems = {tuple(runs(g[r])) for r in range(b + 1, 16)}
    if len(stems) != 1 or len(next(iter(stems))) != 2:
        failures.append(f"D2h: below the bar expected two steady stems, got {stems}")

# Glyph 86h (Ж) is the PSF's glyph of U+0416, found by walking the PSF1 Unicode table.
assert psf[:2] == b"\x36\x04"
count = 512 if psf[2] & 1 else 256
height = psf[3]
table = psf[4 + count * height:]
index, number = 0, None
for i in range(0, len(table), 2):
    value = table[i] | table[i + 1] << 8
    if value == 0xFFFF:
        index += 1
    elif value == 0x0416:
        number = index
        break
if number is None:
    failures.append("the PSF has no U+0416")
elif glyph(0x86) != psf[4 + number * height:4 + (number + 1) * height]:
    failures.append("86h differs from the PSF's Ж")

# The letter A as it stands in both fonts.
if glyph(0x41).hex() != "000010386cc6c6fec6c6c6c600000000":
    failures.append(f"41h in vgarus.fnt is {glyph(0x41).hex()}")
if "{0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00},  // 41" not in cpp:
    failures.append("41h in the 8x8 font is not the expected A")

# Blank where nothing is drawn: 00h, the space and the no-break space FFh.
for c in (0x00, 0x20, 0xFF):
    if any(glyph(c)):
        failures.append(f"{c:02X}h is not blank")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
PY
# A font that lacks a character makes the converter fail, naming the byte, and write nothing.
bad="$out/bad"
mkdir -p "$bad/fonts"
python3 - "$bad/fonts" <<'PY'
import gzip, struct, sys
for name, height in (("FullCyrSlav-VGA16.psf.gz", 16), ("FullCyrSlav-VGA8.psf.gz", 8)):
    glyphs = bytes(256 * height)
    # Glyph g carries only U+00gg: ASCII is there, the PC graphics characters are not.
    table = b"".join(struct.pack("<HH", g, 0xFFFF) for g in range(256))
    with gzip.open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(b"\x36\x04" + bytes([0x02, height]) + glyphs + table)
PY
if python3 "$src/tools/make_fonts.py" --font-dir "$bad/fonts" --out-dir "$bad/out" 2>"$bad/err"; then
  echo "FAIL: the converter accepted a font without a glyph for 01h"
  exit 1
fi
if ! grep -q "no glyph for byte 01h (U+263A)" "$bad/err"; then
  echo "FAIL: unexpected message: $(cat "$bad/err")"
  exit 1
fi
if [[ -e "$bad/out" ]]; then
  echo "FAIL: the converter wrote output for a bad font"
  exit 1
fi

echo "font converter: ok"
