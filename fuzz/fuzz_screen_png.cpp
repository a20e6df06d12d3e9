// Fuzz target: a screen painted from the input as the PNG writer gets it, inflated back by zlib.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/screen.h"
#include "shell/screen_png.h"

namespace {

using vellumar::Colour;
using vellumar::kScreenHeight;
using vellumar::kScreenWidth;

constexpr std::size_t kRowBytes = kScreenWidth / 2;
constexpr std::size_t kImageBytes = (1 + kRowBytes) * kScreenHeight;

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

// Paints from groups of seven bytes: what to draw, where, how large, in which colours. Screens
// are flat areas, repeated rows and single pixels, so those are what the groups make: filled
// rectangles (solid or patterned), rows copied down, spans of pixels taken from the input, and
// lines.
void Paint(vellumar::Screen& screen, const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + 7 <= size; at += 7) {
    const std::uint8_t* g = data + at;
    const std::int32_t x = (g[1] | (g[2] & 3) << 8) % kScreenWidth;
    const std::int32_t y = (g[3] | (g[2] >> 2 & 1) << 8) % kScreenHeight;
    const std::int32_t w = g[4] * 3 + 1;
    const std::int32_t h = g[5] * 2 + 1;
    const auto ink = static_cast<Colour>(g[6] & 15);
    const auto paper = static_cast<Colour>(g[6] >> 4);
    switch (g[0] % 5) {
      case 0:
        screen.FillRect({x, y, x + w - 1, y + h - 1}, vellumar::kSolidPattern, ink, paper);
        break;
      case 1: {
        const vellumar::FillPattern pattern = {g[1], g[2], g[3], g[4], g[5], g[6], g[0], g[3]};
        screen.FillRect({x, y, x + w - 1, y + h - 1}, pattern, ink, paper);
        break;
      }
      case 2:  // the row y copied onto the rows below it
        for (std::int32_t k = 1; k <= h && y + k < kScreenHeight; ++k) {
          std::array<Colour, kScreenWidth> row;
          screen.ReadSpan(0, y, row.data(), row.size());
          screen.WriteSpan(0, y + k, row.data(), row.size());
        }
        break;
      case 3:  // pixels from the rest of the input, two a byte
        for (std::size_t k = 0; k < static_cast<std::size_t>(w) && at + 7 + k / 2 < size; ++k) {
          const std::uint8_t pair = data[at + 7 + k / 2];
          screen.Plot(x + static_cast<std::int32_t>(k), y,
                      static_cast<Colour>(k % 2 == 0 ? pair >> 4 : pair & 15));
        }
        break;
      default:
        screen.DrawLine({x, y}, {x + w - 1 - g[6], y + h - 1 - g[1]}, ink);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto screen = std::make_unique<vellumar::Screen>();
  *screen = vellumar::Screen{};
  Paint(*screen, data, size);
  const std::string png = vellumar::ScreenPngBytes(*screen);

  // The chunks, their CRCs checked with zlib's; the image data joined.
  std::string stream;
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) std::abort();
  for (std::size_t at = 8; at < png.size();) {
    if (png.size() - at < 12) std::abort();
    const std::uint32_t length = BigEndian(png, at);
    if (png.size() - at - 12 < length) std::abort();
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    if (crc32(0, typed, length + 4) != BigEndian(png, at + 8 + length)) std::abort();
    if (png.compare(at + 4, 4, "IDAT") == 0) stream.append(png, at + 8, length);
    at += 12 + length;
  }

  // Inflated by zlib, which checks the stream's header and Adler-32: exactly the rows.
  static const auto inflated = std::make_unique<std::string>(kImageBytes + 1, '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = reinterpret_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(inflated->data());
  z.avail_out = static_cast<uInt>(inflated->size());
  const int status = inflate(&z, Z_FINISH);
  const std::size_t made = inflated->size() - z.avail_out;
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole || made != kImageBytes) std::abort();
  const vellumar::Screen::Pixels& pixels = screen->pixels();
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    const char* row = inflated->data() + y * (1 + kRowBytes);
    if (row[0] != 0) std::abort();
    for (std::size_t x = 0; x < kRowBytes; ++x) {
      const Colour* pair = pixels.data() + y * kScreenWidth + 2 * x;
      if (static_cast<std::uint8_t>(row[1 + x]) != (pair[0] << 4 | pair[1])) std::abort();
    }
  }
  // Never much past the stored size, whatever the screen.
  if (stream.size() > kImageBytes + kImageBytes / 1000 + 64) std::abort();
  return 0;
}
