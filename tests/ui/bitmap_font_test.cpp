// The font file's size rules and the glyph renderer's pixel rule, plain and marked text.
#include "ui/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"

namespace vellumar {
namespace {

using test_support::CodeFont;
using test_support::DrawnGlyph;
using test_support::ReadGlyph;
using test_support::ReadGlyphs;
using test_support::TempDir;

// Bytes that differ from their neighbours, so a shifted or partial read shows.
std::string NumberedBytes(std::size_t length) {
  // Each step adds 7 and i / 256 adds one more per block of 256, so bytes 256 apart differ too:
  // byte 0 is 0 and byte 256 is 1792 + 1, low byte 1. Reading from the wrong block therefore shows
  // as well.
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST(LoadFont, HeightFollowsTheFileSize) {
  struct Case {
    std::optional<std::size_t> length;  // none: no such file
    std::uint8_t height;
  };
  // The height is the length divided by 256 and rounded down, one byte per row for 256 glyphs:
  // 4100 / 256 gives 16 with four bytes over. Below 256 there is no whole row, and 5121 is past
  // the 5120-byte record, which gives height 0 and not a font cut to 20 rows.
  const Case cases[] = {
      {std::nullopt, 0}, {0, 0}, {255, 0}, {256, 1}, {4096, 16}, {4100, 16}, {5120, 20}, {5121, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length ? std::to_string(*c.length) + " bytes" : "missing file");
    TempDir dir;
    const auto path =
        c.length ? dir.Write("vgarus.fnt", NumberedBytes(*c.length)) : dir.path() / "vgarus.fnt";
    BitmapFont font;
    font.height = 9;  // a load must not keep anything of an earlier state
    // The fill marks bytes the load has not written; the second loop below looks for it.
    font.glyphs.fill(0xA5);
    LoadFont(path, font);
    EXPECT_EQ(font.height, c.height);

    const std::string bytes = c.length ? NumberedBytes(*c.length) : std::string();
    // For a refused file this is 0, so the first loop checks nothing and the second wants the
    // whole record untouched. For 4100 bytes it is 4096, so the four spare bytes must not reach
    // the record either.
    const std::size_t used = 256u * c.height;
    for (std::size_t i = 0; i < used; ++i) {
      ASSERT_EQ(font.glyphs[i], static_cast<std::uint8_t>(bytes[i])) << "glyph byte " << i;
    }
    // Trailing bytes and files that are not used leave the rest of the record as it was.
    for (std::size_t i = used; i < BitmapFont::kMaxBytes; ++i) {
      ASSERT_EQ(font.glyphs[i], 0xA5) << "byte " << i << " past the glyphs";
    }
  }
}

TEST(LoadFont, DirectoryGivesNoFont) {
  TempDir dir;
  BitmapFont font;
  // A height left at 16 would look like a loaded font, so the 0 below can only come from the load
  // itself.
  font.height = 16;
  LoadFont(dir.path(), font);
  EXPECT_EQ(font.height, 0);
}

TEST(LoadFont, RealFontIsSixteenRowsHigh) {
  // The macro has to be a string literal, since it is joined to the path by literal concatenation.
  const std::filesystem::path file = VELLUMAR_SOURCE_DIR "/assets/vgarus.fnt";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "assets/vgarus.fnt is not there yet";
  BitmapFont font;
  LoadFont(file, font);
  EXPECT_EQ(font.height, 16);
}

TEST(DrawGlyph, InksSetBitsOnlyFromTheLeftmostBit) {
  BitmapFont font;
  // Glyphs are packed by the font's own height, so with three rows glyph 'A' (65) starts at byte
  // 65 * 3 = 195.
  font.height = 3;
  // Glyph 'A': a full row, a single left pixel, a single right pixel.
  font.glyphs['A' * 3 + 0] = 0xFF;
  font.glyphs['A' * 3 + 1] = 0x80;
  font.glyphs['A' * 3 + 2] = 0x01;
  Screen screen;
  DrawGlyph(screen, 13, 100, 'A', kWhite, font);
  for (std::int32_t y = 98; y <= 104; ++y) {
    for (std::int32_t x = 8; x <= 26; ++x) {
      // Bit 7 lands on x 13 and bit 0 on x 20. The loops also cover a margin around the glyph, so
      // a mirrored or shifted glyph fails.
      const bool ink =
          (y == 100 && x >= 13 && x <= 20) || (y == 101 && x == 13) || (y == 102 && x == 20);
      ASSERT_EQ(screen.At(x, y), ink ? kWhite : kBlack) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(DrawGlyph, KeepsTheBackgroundBetweenStrokes) {
  BitmapFont font;
  font.height = 16;
  // Even rows ink the even columns and odd rows the odd ones. As the glyph starts at (16, 8), both
  // even, ink falls exactly where x + y is even: (16, 8) and (17, 9) are lit, (17, 8) keeps the
  // blue.
  for (int r = 0; r < 16; ++r) font.glyphs['#' * 16 + r] = (r % 2) ? 0x55 : 0xAA;
  Screen screen;
  screen.FillRect(Rect::FromCorners(0, 0, 39, 39), kSolidPattern, kBlue, kBlue);
  DrawGlyph(screen, 16, 8, '#', kWhite, font);
  for (std::int32_t y = 0; y < 40; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      const bool inside = x >= 16 && x < 24 && y >= 8 && y < 24;
      const bool ink = inside && ((x + y) % 2 == 0);
      ASSERT_EQ(screen.At(x, y), ink ? kWhite : kBlue) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(DrawGlyph, OnlyTheLowFourBitsOfTheColourCount) {
  BitmapFont font = test_support::BlockFont(2);
  Screen screen;
  DrawGlyph(screen, 0, 0, 'x', 0x1E, font);
  // 0x1E loses its upper half and becomes 0x0E. The two points are opposite corners of the 8 by 2
  // block.
  EXPECT_EQ(screen.At(0, 0), 0x0E);
  EXPECT_EQ(screen.At(7, 1), 0x0E);
}

TEST(DrawGlyph, HeightZeroOrMoreRowsThanTheRecordHoldsDrawsNothing) {
  // 0 after a failed load; 200 only in a record filled by hand, whose glyph 255 would lie far
  // past the 5120 bytes.
  for (const std::uint8_t height : {std::uint8_t{0}, std::uint8_t{200}}) {
    SCOPED_TRACE(int(height));
    BitmapFont font;
    font.height = height;
    font.glyphs.fill(0xFF);
    Screen screen;
    const auto before = screen.generation();
    // At 200 rows a glyph, glyph 255 would start at byte 51000. Height 0 has no rows to draw at
    // all.
    DrawGlyph(screen, 100, 100, 0xFF, kWhite, font);
    DrawText(screen, 100, 100, "Hello", kWhite, font);
    // Comparing pixels alone would miss a write that leaves the colour as it was, so the
    // generation must stand still too.
    EXPECT_EQ(screen.generation(), before);
    EXPECT_TRUE(test_support::AllPixels(screen, kScreenRect, kBlack));
  }
}

TEST(DrawGlyph, GlyphsPastTheEdgesAreClipped) {
  const BitmapFont font = test_support::BlockFont(16);
  Screen screen;
  DrawGlyph(screen, 636, 470, 'x', kWhite, font);  // four columns and ten rows on the screen
  DrawGlyph(screen, -5, -13, 'x', kWhite, font);   // three columns and three rows
  DrawGlyph(screen, 2000, 100, 'x', kWhite, font);
  DrawGlyph(screen, 100, 30000, 'x', kWhite, font);
  // Counting the whole screen catches stray ink outside the two rectangles checked below: 40
  // pixels from the lower right corner and 9 from the upper left, 49 in all.
  int lit = 0;
  for (Colour c : screen.pixels()) lit += c == kWhite;
  EXPECT_EQ(lit, 4 * 10 + 3 * 3);
  EXPECT_TRUE(test_support::AllPixels(screen, Rect::FromCorners(636, 470, 639, 479), kWhite));
  EXPECT_TRUE(test_support::AllPixels(screen, Rect::FromCorners(0, 0, 2, 2), kWhite));
  // Nothing wrapped round into the next row, as the video memory of the DOS version did.
  EXPECT_EQ(screen.At(0, 471), kBlack);
}

TEST(DrawText, DrawsEveryByteEightPixelsApartTildeIncluded) {
  const BitmapFont font = CodeFont();
  Screen screen;
  DrawText(screen, 100, 50, "a~b", kWhite, font);
  const auto glyphs = ReadGlyphs(screen, 100, 50, 3, kBlack);
  ASSERT_TRUE(glyphs);
  EXPECT_EQ(*glyphs, (std::vector<DrawnGlyph>{{'a', kWhite}, {'~', kWhite}, {'b', kWhite}}));
  // x 124 is 100 + 3 * 8, the place a fourth glyph would take.
  EXPECT_FALSE(ReadGlyph(screen, 124, 50, kBlack));

  Screen empty;
  DrawText(empty, 100, 50, "", kWhite, font);
  EXPECT_TRUE(test_support::AllPixels(empty, kScreenRect, kBlack));
}

TEST(DrawText, BytesAboveSevenFAndZeroAreGlyphsToo) {
  const BitmapFont font = CodeFont();
  Screen screen;
  // The length is given because the text begins with a zero byte; without it the string would end
  // up empty. Where char is signed, 0x80 is -128, so the renderer has to turn it into an unsigned
  // code before using it as an index.
  const std::string text("\x00\x80\xFF", 3);
  DrawText(screen, 8, 8, text, kLightGrey, font);
  const auto glyphs = ReadGlyphs(screen, 8, 8, 3, kBlack);
  ASSERT_TRUE(glyphs);
  EXPECT_EQ(*glyphs,
            (std::vector<DrawnGlyph>{{0x00, kLightGrey}, {0x80, kLightGrey}, {0xFF, kLightGrey}}));
}

// Tildes have no entry in `glyphs`: entry i is expected at start x + 8 * i however many marks
// stand before it.
struct MarkedCase {
  const char* name;
  std::string text;
  std::vector<DrawnGlyph> glyphs;  // from the start x, 8 pixels apart
};

TEST(DrawMarkedText, TildeSwitchesBetweenBlackAndMagentaAndTakesNoRoom) {
  // The table below expects a Latin C (0x43) before the Cyrillic letters. Retyped as the Cyrillic
  // letter it would become 0x91 and the case would fail.
  constexpr Cp866String kHelpEntry{u8" ~F1~ Cправка"};
  // Each tilde flips the colour by itself. In "~a~~b~c" the first turns magenta on, the pair turns
  // it off and on again before b, and the last turns it off for c.
  const std::vector<MarkedCase> cases = {
      {"status entry",
       std::string(kHelpEntry.view()),
       {{' ', kBlack},
        {'F', kMagenta},
        {'1', kMagenta},
        {' ', kBlack},
        {'C', kBlack},
        {0xAF, kBlack},
        {0xE0, kBlack},
        {0xA0, kBlack},
        {0xA2, kBlack},
        {0xAA, kBlack},
        {0xA0, kBlack}}},
      {"double tilde changes nothing", "a~~b", {{'a', kBlack}, {'b', kBlack}}},
      {"double tilde inside a highlight",
       "~a~~b~c",
       {{'a', kMagenta}, {'b', kMagenta}, {'c', kBlack}}},
      {"highlight left open", "x~yz", {{'x', kBlack}, {'y', kMagenta}, {'z', kMagenta}}},
      {"only tildes", "~~~", {}},
  };
  const BitmapFont font = CodeFont();
  for (const MarkedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // The marked text has black parts, which could not be read back from the black screen of a new
    // Screen.
    screen.FillRect(kScreenRect, kSolidPattern, kLightGrey, kLightGrey);
    DrawMarkedText(screen, 4, 462, c.text, font);
    // For "~~~" the count is 0, so the check after this one does the work: it wants no glyph at x
    // 4 itself.
    const auto glyphs = ReadGlyphs(screen, 4, 462, c.glyphs.size(), kLightGrey);
    ASSERT_TRUE(glyphs);
    EXPECT_EQ(*glyphs, c.glyphs);
    EXPECT_FALSE(
        ReadGlyph(screen, 4 + 8 * static_cast<std::int32_t>(c.glyphs.size()), 462, kLightGrey))
        << "something drawn after the last glyph";
  }
}

TEST(DrawMarkedText, EveryCallStartsInBlack) {
  const BitmapFont font = CodeFont();
  Screen screen;
  screen.FillRect(kScreenRect, kSolidPattern, kLightGrey, kLightGrey);
  // This text ends with the highlight still on, so a colour kept between calls would turn the next
  // text magenta.
  DrawMarkedText(screen, 10, 10, "~open", font);
  DrawMarkedText(screen, 10, 40, "next", font);
  EXPECT_EQ(ReadGlyph(screen, 10, 10, kLightGrey), (DrawnGlyph{'o', kMagenta}));
  EXPECT_EQ(ReadGlyph(screen, 10, 40, kLightGrey), (DrawnGlyph{'n', kBlack}));
}

}  // namespace
}  // namespace vellumar
