// Screens as PNG files: 4-bit palette-indexed, so a pixel's index is its colour number.
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hosts/headless/headless_host.h"

namespace vellumar {

namespace {

// Red, green and blue of each colour number, as the chunk stores them.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kStandardPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
static_assert(sizeof(kStandardPalette) == 16 * 3, "the palette is stored without gaps");
constexpr std::uint8_t kBitDepth = 4;
constexpr std::uint8_t kColourTypePalette = 3;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::size_t kRowBytes = kScreenWidth / 2;
// The compressed image data goes out in chunks of this size, the last one shorter.
constexpr std::size_t kDataChunkBytes = 8192;
constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";

void AppendBigEndian(std::string& file, std::uint32_t value) {
  file.push_back(static_cast<char>(value >> 24));
  file.push_back(static_cast<char>(value >> 16));
  file.push_back(static_cast<char>(value >> 8));
  file.push_back(static_cast<char>(value));
}

// A chunk: length, type, data, and the CRC of type and data.
void AppendChunk(std::string& file, std::string_view type, const std::uint8_t* data,
                 std::size_t size) {
  AppendBigEndian(file, static_cast<std::uint32_t>(size));
  file.append(type);
  file.append(reinterpret_cast<const char*>(data), size);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  if (size != 0) crc = crc32(crc, data, static_cast<uInt>(size));
  AppendBigEndian(file, static_cast<std::uint32_t>(crc));
}

// Screens are large areas of one colour and rows that repeat the row above: the "up" filter
// turns a repeated row into zeros, and run-length matching packs those runs and the flat areas
// without searching for longer matches. Measured on the program's screens (main screen,
// graphs, analysis, help, demo) against level 1 with no filter: a quarter smaller and a little
// faster; the smaller block buffer of memory level 4 is both smaller and faster than the
// default 8 here. The rows are filtered and compressed one at a time, so that no whole-screen
// buffer is made for them.
bool AppendImageData(std::string& file, const Screen::Pixels& pixels) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 4, Z_RLE) != Z_OK) return false;
  std::array<std::array<std::uint8_t, kRowBytes>, 2> packed{};
  std::array<std::uint8_t, kRowBytes + 1> filtered{};
  filtered[0] = kFilterUp;
  std::size_t last_packed = 0;  // which of `packed` holds the row above: zeros above the top
  std::array<std::uint8_t, kDataChunkBytes> out;
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  bool ok = true;
  for (std::size_t y = 0; y < kScreenHeight && ok; ++y) {
    const Colour* line = pixels.data() + y * kScreenWidth;
    // A row that repeats the row above filters to zeros; most rows of a screen do.
    if (y > 0 && std::memcmp(line, line - kScreenWidth, kScreenWidth) == 0) {
      std::memset(filtered.data() + 1, 0, kRowBytes);
    } else {
      const std::uint8_t* above = packed[last_packed].data();
      last_packed ^= 1;
      std::uint8_t* row = packed[last_packed].data();
      for (std::size_t x = 0; x < kRowBytes; ++x) {
        row[x] = static_cast<std::uint8_t>(((line[2 * x] & 0x0F) << 4) | (line[2 * x + 1] & 0x0F));
        filtered[x + 1] = static_cast<std::uint8_t>(row[x] - above[x]);
      }
    }
    const bool last = y + 1 == kScreenHeight;
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    for (;;) {
      const int status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      if (stream.avail_out == 0) {
        AppendChunk(file, "IDAT", out.data(), out.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        continue;
      }
      if (!last ? stream.avail_in == 0 : status == Z_STREAM_END) break;
    }
  }
  if (ok && stream.avail_out < out.size()) {
    AppendChunk(file, "IDAT", out.data(), out.size() - stream.avail_out);
  }
  deflateEnd(&stream);
  return ok;
}

}  // namespace

OutputResult WriteScreenPng(const Screen& screen, const std::filesystem::path& path) {
  std::string file;
  file.reserve(kRowBytes * kScreenHeight / 8);
  file.append(kSignature);
  std::array<std::uint8_t, 13> header{};
  header[2] = static_cast<std::uint8_t>(kScreenWidth >> 8);
  header[3] = static_cast<std::uint8_t>(kScreenWidth);
  header[6] = static_cast<std::uint8_t>(kScreenHeight >> 8);
  header[7] = static_cast<std::uint8_t>(kScreenHeight);
  header[8] = kBitDepth;
  header[9] = kColourTypePalette;
  AppendChunk(file, "IHDR", header.data(), header.size());
  AppendChunk(file, "PLTE", kStandardPalette.data()->data(), sizeof(kStandardPalette));
  if (!AppendImageData(file, screen.pixels())) return {ENOMEM};
  AppendChunk(file, "IEND", nullptr, 0);
  return WriteOutputFile(path, file);
}

}  // namespace vellumar
