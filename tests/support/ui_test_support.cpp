// Test fixtures for the screen toolkit: a session over the test host, synthetic fonts and glyph
// readers.
#include "support/ui_test_support.h"

#include "platform/cp866.h"

namespace vellumar::test_support {

// Converts the whole text first, then makes one key per CP866 byte, with zero as the first part of
// each. Text that does not convert yields no keys at all, just as empty text does.
std::vector<KeyCode> TypedKeys(std::string_view utf8) {
  const auto cp866 = Utf8ToCp866(utf8);
  std::vector<KeyCode> keys;
  if (!cp866) return keys;
  for (const char c : *cp866) keys.push_back(KeyCode::FromParts(0, static_cast<std::uint8_t>(c)));
  return keys;
}

// Each glyph carries its own code in its top row and the complement below: 0x41 gives rows 0x41
// and 0xBE. ReadGlyph depends on this pair to recover the character from pixels.
BitmapFont CodeFont() {
  BitmapFont font;
  font.height = 16;
  for (int c = 0; c < 256; ++c) {
    font.glyphs[c * 16] = static_cast<std::uint8_t>(c);
    font.glyphs[c * 16 + 1] = static_cast<std::uint8_t>(~c);
  }
  return font;
}

BitmapFont BlockFont(std::uint8_t height) {
  BitmapFont font;
  font.height = height;
  for (std::size_t i = 0; i < 256u * height; ++i) font.glyphs[i] = 0xFF;
  return font;
}

// Looks at the top two rows of the 8-pixel cell only. A second ink colour, or a cell wholly in the
// background colour, gives nullopt; code 0 still reads, as its second row is solid.
std::optional<DrawnGlyph> ReadGlyph(const Screen& screen, std::int32_t x, std::int32_t y,
                                    Colour background) {
  std::uint8_t rows[2] = {0, 0};
  std::optional<Colour> ink;
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 8; ++k) {
      const Colour c = screen.At(x + k, y + r);
      if (c == background) continue;
      if (ink && *ink != c) return std::nullopt;
      ink = c;
      rows[r] = static_cast<std::uint8_t>(rows[r] | (0x80 >> k));
    }
  }
  // The cast matters: ~ promotes to int, so ~0x41 would be -66 and never equal 0xBE.
  if (!ink || rows[1] != static_cast<std::uint8_t>(~rows[0])) return std::nullopt;
  return DrawnGlyph{rows[0], *ink};
}

std::optional<std::vector<DrawnGlyph>> ReadGlyphs(const Screen& screen, std::int32_t x,
                                                  std::int32_t y, std::size_t count,
                                                  Colour background) {
  std::vector<DrawnGlyph> glyphs;
  for (std::size_t i = 0; i < count; ++i) {
    const auto glyph = ReadGlyph(screen, x + 8 * static_cast<std::int32_t>(i), y, background);
    if (!glyph) return std::nullopt;
    glyphs.push_back(*glyph);
  }
  return glyphs;
}

// Text starts as black, and each colour change adds one '~': black A, red B, black C gives
// "A~B~C". A non-black ending is closed with a final '~'.
std::string MarkedTextOf(const std::vector<DrawnGlyph>& glyphs) {
  std::string text;
  Colour colour = kBlack;
  for (const DrawnGlyph& g : glyphs) {
    if (g.colour != colour) {
      text += '~';
      colour = g.colour;
    }
    text += static_cast<char>(g.code);
  }
  if (colour != kBlack) text += '~';
  return text;
}

std::string StatusBarText(const Screen& screen) {
  std::vector<DrawnGlyph> glyphs;
  // Stops at the first unreadable cell, so anything drawn after a gap is left out.
  for (std::int32_t x = 4; x + 8 <= kScreenWidth; x += 8) {
    const auto glyph = ReadGlyph(screen, x, 462, kLightGrey);
    if (!glyph) break;
    glyphs.push_back(*glyph);
  }
  return MarkedTextOf(glyphs);
}

// Right and bottom edges are inclusive; an area with its edges reversed holds no pixels and gives
// true.
bool AllPixels(const Screen& screen, const Rect& area, Colour colour) {
  for (std::int32_t y = area.top; y <= area.bottom; ++y) {
    for (std::int32_t x = area.left; x <= area.right; ++x) {
      if (screen.At(x, y) != colour) return false;
    }
  }
  return true;
}

// Scans row by row, so the result is the leftmost difference in the topmost differing row.
std::optional<Point> FirstDifference(const Screen& a, const Screen& b, const Rect& area) {
  for (std::int32_t y = area.top; y <= area.bottom; ++y) {
    for (std::int32_t x = area.left; x <= area.right; ++x) {
      if (a.At(x, y) != b.At(x, y)) return Point{x, y};
    }
  }
  return std::nullopt;
}

PlatformOptions HeapLimit(std::size_t bytes) {
  PlatformOptions options;
  options.heap_limit = bytes;
  return options;
}

Bench::Bench(std::vector<KeyCode> keys, PlatformOptions options)
    : host(std::move(keys)), platform(host, std::move(options)) {
  // As start-up leaves things: graphics mode, the library's user pattern kept, a font loaded.
  platform.graphics().InitGraph();
  platform.graphics().GetFillPattern(state.startup_fill_pattern);
  // Text drawn with this font can be read back by ReadGlyph.
  state.font = CodeFont();
}

// The explicit length keeps zero bytes; a height of 16 gives 4096 bytes.
std::string FontFileBytes(const BitmapFont& font) {
  return std::string(reinterpret_cast<const char*>(font.glyphs.data()), 256u * font.height);
}

// Depends on the coordinates alone, so repeated calls agree; unsigned arithmetic lets the products
// wrap, and negative coordinates are allowed.
std::uint32_t Noise(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

}  // namespace vellumar::test_support
