// The BGI-like graphics operations: drawing state, lines, bars, saved images and the 8x8 text.
#include "platform/graphics.h"

#include <cstdint>
#include <limits>

#include "platform/host.h"

namespace vellumar {

namespace {

constexpr std::size_t kImageHeaderBytes = 6;
constexpr std::size_t kImagePlanes = 4;
constexpr int kBuiltinGlyphSize = 8;

std::size_t PlaneBytes(std::uint64_t width) {
  return static_cast<std::size_t>((width + 7) / 8);
}

std::size_t ImageBytes(std::uint64_t width, std::uint64_t height) {
  return kImageHeaderBytes + kImagePlanes * PlaneBytes(width) * static_cast<std::size_t>(height);
}

void PutWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWord(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

}  // namespace

void Graphics::InitGraph() {
  host_.GraphicsMode(true);
  graphics_mode_ = true;
  screen_.FillRect(kScreenRect, kSolidPattern, kBlack, kBlack);
  colour_ = kWhite;
  current_ = {0, 0};
  fill_pattern_ = kSolidPattern;
  fill_colour_ = kWhite;
  user_pattern_ = kSolidPattern;
}

void Graphics::CloseGraph() {
  host_.GraphicsMode(false);
  graphics_mode_ = false;
}

void Graphics::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  screen_.DrawLine({x1, y1}, {x2, y2}, colour_);
}

void Graphics::LineTo(std::int32_t x, std::int32_t y) {
  screen_.DrawLine(current_, {x, y}, colour_);
  current_ = {x, y};
}

void Graphics::SetFillStyle(int style, Colour colour) {
  // Changed from the DOS version: the library's hatch styles are not drawn; the program only
  // asks for the solid style, and any other style number fills solid as well.
  (void)style;
  fill_pattern_ = kSolidPattern;
  fill_colour_ = colour & 0x0F;
}

void Graphics::SetFillPattern(const FillPattern& pattern, Colour colour) {
  user_pattern_ = pattern;
  fill_pattern_ = pattern;
  fill_colour_ = colour & 0x0F;
}

void Graphics::Bar(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  screen_.FillRect(Rect::FromCorners(x1, y1, x2, y2), fill_pattern_, fill_colour_, kBlack);
}

void Graphics::PutPixel(std::int32_t x, std::int32_t y, Colour colour) {
  screen_.Plot(x, y, colour);
}

std::size_t Graphics::ImageSize(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2) {
  const Rect r = Rect::FromCorners(x1, y1, x2, y2);
  // Computed in 64 bits: corners far apart must not wrap the width.
  const auto width = static_cast<std::uint64_t>(std::int64_t{r.right} - r.left + 1);
  const auto height = static_cast<std::uint64_t>(std::int64_t{r.bottom} - r.top + 1);
  return ImageBytes(width, height);
}

// Layout: width - 1 and height - 1 as little-endian words, two reserved bytes, then for every
// row the bit planes 0 to 3, each (width + 7) / 8 bytes with bit 7 the leftmost pixel.
void Graphics::GetImage(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        HeapBlock& image) const {
  const Rect r = Rect::FromCorners(x1, y1, x2, y2);
  const std::int64_t width = std::int64_t{r.right} - r.left + 1;
  const std::int64_t height = std::int64_t{r.bottom} - r.top + 1;
  // Changed from the DOS version: a block too small for the rectangle is left alone rather than
  // written past its end. The header holds 16-bit sizes, so larger rectangles are refused too.
  if (width > 0x10000 || height > 0x10000) return;
  if (image.data() == nullptr || image.size() < ImageBytes(width, height)) return;

  std::uint8_t* out = image.data();
  PutWord(out, static_cast<std::uint16_t>(width - 1));
  PutWord(out + 2, static_cast<std::uint16_t>(height - 1));
  PutWord(out + 4, 0);
  out += kImageHeaderBytes;
  const std::size_t plane_bytes = PlaneBytes(width);
  for (std::int64_t row = 0; row < height; ++row) {
    const auto y = static_cast<std::int32_t>(r.top + row);
    for (std::size_t i = 0; i < kImagePlanes * plane_bytes; ++i) out[i] = 0;
    for (std::int64_t col = 0; col < width; ++col) {
      const Colour c = screen_.At(static_cast<std::int32_t>(r.left + col), y);
      const auto byte = static_cast<std::size_t>(col / 8);
      const auto bit = static_cast<std::uint8_t>(0x80u >> (col % 8));
      for (std::size_t plane = 0; plane < kImagePlanes; ++plane) {
        if (c & (1u << plane)) out[plane * plane_bytes + byte] |= bit;
      }
    }
    out += kImagePlanes * plane_bytes;
  }
}

void Graphics::PutImage(std::int32_t x, std::int32_t y, const HeapBlock& image) {
  if (image.data() == nullptr || image.size() < kImageHeaderBytes) return;
  const std::uint8_t* in = image.data();
  const std::int64_t width = std::int64_t{GetWord(in)} + 1;
  const std::int64_t height = std::int64_t{GetWord(in + 2)} + 1;
  // A header that promises more rows than the block holds is not trusted.
  if (image.size() < ImageBytes(width, height)) return;
  in += kImageHeaderBytes;
  const std::size_t plane_bytes = PlaneBytes(width);
  for (std::int64_t row = 0; row < height; ++row) {
    const std::int64_t py = std::int64_t{y} + row;
    for (std::int64_t col = 0; col < width; ++col) {
      const std::int64_t px = std::int64_t{x} + col;
      const auto byte = static_cast<std::size_t>(col / 8);
      const auto bit = static_cast<std::uint8_t>(0x80u >> (col % 8));
      Colour c = 0;
      for (std::size_t plane = 0; plane < kImagePlanes; ++plane) {
        if (in[plane * plane_bytes + byte] & bit) c |= static_cast<Colour>(1u << plane);
      }
      // Pixels past the 32-bit range are far off the screen; everything else the screen clips.
      if (px <= std::numeric_limits<std::int32_t>::max() &&
          py <= std::numeric_limits<std::int32_t>::max()) {
        screen_.Plot(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), c);
      }
    }
    in += kImagePlanes * plane_bytes;
  }
}

void Graphics::OutTextXY(std::int32_t x, std::int32_t y, std::string_view text) {
  std::int64_t pen = x;
  for (const char ch : text) {
    // Glyphs past the 32-bit range are far off the screen; the screen clips the rest.
    if (pen > std::numeric_limits<std::int32_t>::max() - kBuiltinGlyphSize) return;
    const auto& glyph = kBuiltinFont8x8[static_cast<unsigned char>(ch)];
    for (int row = 0; row < kBuiltinGlyphSize; ++row) {
      if (std::int64_t{y} + row > std::numeric_limits<std::int32_t>::max()) break;
      for (int col = 0; col < kBuiltinGlyphSize; ++col) {
        if (glyph[row] & (0x80u >> col)) {
          screen_.Plot(static_cast<std::int32_t>(pen + col), y + row, colour_);
        }
      }
    }
    pen += kBuiltinGlyphSize;
  }
}

}  // namespace vellumar
