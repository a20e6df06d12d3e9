// Fuzz target: loading any file as the glyph font, then drawing its glyphs at the screen edges.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/screen.h"
#include "ui/bitmap_font.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kGlyphCount = 256;
constexpr vellumar::Colour kInk = vellumar::kWhite;

const fs::path& FontPath() {
  static const fs::path path =
      fs::temp_directory_path() / ("vellumar-fuzz-font-" + std::to_string(::getpid()) + ".fnt");
  return path;
}

// Draws one glyph on a black screen and checks that exactly its ink pixels that lie on the
// screen were lit, and nothing else.
void CheckGlyph(vellumar::Screen& screen, const vellumar::BitmapFont& font, std::int32_t x,
                std::int32_t y, std::uint8_t code) {
  vellumar::DrawGlyph(screen, x, y, code, kInk, font);
  for (std::int32_t r = 0; r < font.height; ++r) {
    const std::uint8_t row =
        font.glyphs[static_cast<std::size_t>(code) * font.height + static_cast<std::size_t>(r)];
    for (std::int32_t k = 0; k < 8; ++k) {
      const bool ink = (row >> (7 - k)) & 1;
      const vellumar::Point p{x + k, y + r};
      if (!vellumar::kScreenRect.Contains(p)) continue;
      if (screen.At(p.x, p.y) != (ink ? kInk : vellumar::kBlack)) std::abort();
      screen.Plot(p.x, p.y, vellumar::kBlack);
    }
  }
  // With the glyph's own box black again, the whole screen must be black.
  static const auto kBlackScreen = std::make_unique<vellumar::Screen>();
  if (std::memcmp(screen.pixels().data(), kBlackScreen->pixels().data(), screen.pixels().size()) !=
      0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(FontPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  vellumar::BitmapFont font;
  font.height = 0xFF;  // whatever was there before, the loader decides afresh
  vellumar::LoadFont(FontPath(), font);

  const std::size_t expected_height =
      size >= kGlyphCount && size <= vellumar::BitmapFont::kMaxBytes ? size / kGlyphCount : 0;
  if (font.height > 20 || font.height != expected_height) std::abort();
  for (std::size_t i = 0; i < kGlyphCount * font.height; ++i) {
    if (font.glyphs[i] != data[i]) std::abort();
  }

  // The last glyph slot on a row, past it, the bottom rows and off the screen altogether.
  const std::uint8_t code = size > 0 ? data[0] : 0;
  static const auto screen = std::make_unique<vellumar::Screen>();
  for (const std::int32_t x : {632, 639, -7, 0}) {
    for (const std::int32_t y : {470, 475, 479, -3}) CheckGlyph(*screen, font, x, y, code);
  }
  CheckGlyph(*screen, font, 100000, -100000, static_cast<std::uint8_t>(code + 1));

  // A text that starts near the corner runs off the screen at once.
  static const auto text_screen = std::make_unique<vellumar::Screen>();
  vellumar::DrawMarkedText(
      *text_screen, 600, 470,
      std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 255)), font);
  return 0;
}
