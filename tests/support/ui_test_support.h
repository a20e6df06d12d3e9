// Test fixtures for the screen toolkit: a session over the test host, synthetic fonts and glyph
// readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"
#include "platform/key_code.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "support/fake_host.h"
#include "ui/bitmap_font.h"

namespace vellumar::test_support {

// The key words of the characters of a UTF-8 text (scan code 0, code page 866 byte low): the
// dialogs look at the character byte only.
std::vector<KeyCode> TypedKeys(std::string_view utf8);

// A font whose glyph c has row 0 = c and row 1 = NOT c, so that a drawn glyph can be read back
// with its code and colour; rows 2 and on are left empty.
BitmapFont CodeFont();
// A font whose every glyph is a filled block of `height` rows.
BitmapFont BlockFont(std::uint8_t height = 16);

struct DrawnGlyph {
  std::uint8_t code = 0;
  Colour colour = 0;
  friend bool operator==(const DrawnGlyph&, const DrawnGlyph&) = default;
};

// Reads a CodeFont glyph at (x, y) drawn over `background`; nullopt where no such glyph stands.
std::optional<DrawnGlyph> ReadGlyph(const Screen& screen, std::int32_t x, std::int32_t y,
                                    Colour background);
// Reads `count` glyphs 8 pixels apart; a place without a glyph fails the reading.
std::optional<std::vector<DrawnGlyph>> ReadGlyphs(const Screen& screen, std::int32_t x,
                                                  std::int32_t y, std::size_t count,
                                                  Colour background);
// Puts the marks back into a read line: a "~" wherever the colour switches between black and
// magenta, as DrawMarkedText would need to draw it (a text ending in a highlight is closed).
std::string MarkedTextOf(const std::vector<DrawnGlyph>& glyphs);
// The text of the status bar as drawn with CodeFont, up to the first place without a glyph.
std::string StatusBarText(const Screen& screen);

// Every pixel of `area` has `colour`.
bool AllPixels(const Screen& screen, const Rect& area, Colour colour);
// The first pixel that differs between two screens, for messages.
std::optional<Point> FirstDifference(const Screen& a, const Screen& b,
                                     const Rect& area = kScreenRect);

// Platform options whose heap hands out at most `bytes`.
PlatformOptions HeapLimit(std::size_t bytes);

// A platform and program state over the test host, its keys typed one at a time, in graphics mode
// as start-up leaves it.
struct Bench {
  explicit Bench(std::vector<KeyCode> keys = {}, PlatformOptions options = {});
  FakeHost host;
  Platform platform;
  ProgramState state;
};

// The raw bytes of a font as a file would hold them.
std::string FontFileBytes(const BitmapFont& font);

// A well-mixed hash of a position: noise for pictures that must not compress.
std::uint32_t Noise(int x, int y);

}  // namespace vellumar::test_support
