// The bitmap font of the screens (vgarus.fnt) and the glyph renderer.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/screen.h"

namespace vellumar {

struct BitmapFont {
  static constexpr std::size_t kMaxBytes = 5120;
  std::uint8_t height = 0;  // rows per glyph, 0..20; 0 means no font was loaded
  std::array<std::uint8_t, kMaxBytes> glyphs{};  // row r of glyph c is byte c * height + r
};

// Fills the font from the file; a missing, too short or too long file leaves height 0.
void LoadFont(const std::filesystem::path& file_name, BitmapFont& font);
// Inks the glyph's set bits in `colour` with its top-left pixel at (x, y); the rest is kept.
void DrawGlyph(Screen& screen, std::int32_t x, std::int32_t y, std::uint8_t code, Colour colour,
               const BitmapFont& font);
// Every byte as a glyph, 8 pixels apart, "~" included.
void DrawText(Screen& screen, std::int32_t x, std::int32_t y, std::string_view text, Colour colour,
              const BitmapFont& font);
// Marked text: black, and each "~" switches between black and magenta and takes no room.
void DrawMarkedText(Screen& screen, std::int32_t x, std::int32_t y, std::string_view text,
                    const BitmapFont& font);

}  // namespace vellumar
