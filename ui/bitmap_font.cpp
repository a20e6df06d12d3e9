// Loading vgarus.fnt and drawing its glyphs, plain and marked.
#include "ui/bitmap_font.h"

#include <cstddef>

#include "platform/input_file.h"

namespace vellumar {

namespace {

constexpr std::size_t kGlyphCount = 256;
constexpr std::int32_t kGlyphWidth = 8;
constexpr std::size_t kMaxHeight = BitmapFont::kMaxBytes / kGlyphCount;
constexpr char kMarkSwitch = '~';
constexpr Colour kMarkedPlainColour = kBlack;
constexpr Colour kMarkedHighlightColour = kMagenta;

}  // namespace

void LoadFont(const std::filesystem::path& file_name, BitmapFont& font) {
  font.height = 0;
  // Changed from the DOS version: only a regular file is read, as a pipe of that name would
  // wait for a writer forever and a device may never end. The name is opened once and the open
  // file judged, so nothing can be put in its place between a look and the read.
  InputFile file(file_name);
  if (!file.is_open() || file.size() > BitmapFont::kMaxBytes) return;
  const auto height = static_cast<std::uint8_t>(file.size() / kGlyphCount);
  const auto glyph_bytes = static_cast<std::streamsize>(kGlyphCount * height);
  if (height == 0) return;
  file.stream().read(reinterpret_cast<char*>(font.glyphs.data()), glyph_bytes);
  // A file that shrank while it was read gives no font rather than a half-filled one.
  if (file.stream().gcount() != glyph_bytes) return;
  font.height = height;
}

void DrawGlyph(Screen& screen, std::int32_t x, std::int32_t y, std::uint8_t code, Colour colour,
               const BitmapFont& font) {
  // A record filled by hand with more rows than it holds would read past its glyphs.
  if (font.height > kMaxHeight) return;
  const std::size_t first_row = static_cast<std::size_t>(code) * font.height;
  // Changed from the DOS version: a glyph past the screen edge is clipped by the screen instead
  // of running into the next video row.
  screen.InkRows8(x, y, &font.glyphs[first_row], font.height, colour);
}

void DrawText(Screen& screen, std::int32_t x, std::int32_t y, std::string_view text, Colour colour,
              const BitmapFont& font) {
  std::int32_t pen = x;
  for (const char byte : text) {
    DrawGlyph(screen, pen, y, static_cast<std::uint8_t>(byte), colour, font);
    pen += kGlyphWidth;
  }
}

void DrawMarkedText(Screen& screen, std::int32_t x, std::int32_t y, std::string_view text,
                    const BitmapFont& font) {
  Colour colour = kMarkedPlainColour;
  std::int32_t pen = x;
  for (const char byte : text) {
    if (byte == kMarkSwitch) {
      colour = colour == kMarkedPlainColour ? kMarkedHighlightColour : kMarkedPlainColour;
      continue;
    }
    DrawGlyph(screen, pen, y, static_cast<std::uint8_t>(byte), colour, font);
    pen += kGlyphWidth;
  }
}

}  // namespace vellumar
