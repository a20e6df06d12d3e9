// Screens as PNG files: 4-bit palette-indexed, so a pixel's index is its colour number.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The zlib stream's two header bytes: deflate with a window of 32 KB, fastest level. Only matches
// one byte back are ever made, so a smaller window gives the same data; it is not claimed, so
// that the bytes stay those of the ordinary stream.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x01};
// 8 KB instead of 32 KB: the window and its hash chains are fresh pages, 32 fewer of them per
// screen; the window slides more often for it, and that measured a little less in all.
constexpr int kWindowBits = 13;
constexpr std::uint32_t kAdlerModulus = 65521;

// The stream's checksum over a filtered row of zeros: the filter byte, then nothing added.
uLong AdlerOfZeroRow(uLong adler) {
  std::uint32_t a = adler & 0xFFFF;
  std::uint32_t b = adler >> 16;
  a = (a + kFilterUp) % kAdlerModulus;
  b = static_cast<std::uint32_t>((b + std::uint64_t{a} * (kRowBytes + 1)) % kAdlerModulus);
  return (uLong{b} << 16) | a;
}

// The compressed image data, split into chunks of kDataChunkBytes.
void AppendDataChunks(std::string& file, const std::string& data) {
  for (std::size_t at = 0; at < data.size(); at += kDataChunkBytes) {
    AppendChunk(file, "IDAT", reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                std::min(kDataChunkBytes, data.size() - at));
  }
}

// Packs a row two pixels a byte, the left one in the high half, into `row`, and its difference
// from the packed row above into `filtered`.
void PackAndFilterRow(const Colour* line, const std::uint8_t* above, std::uint8_t* row,
                      std::uint8_t* filtered) {
  std::size_t x = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: each 16-bit lane holds a left pixel in its low byte and the right
  // one in its high byte, and becomes one byte.
  const __m128i nibble = _mm_set1_epi16(0x000F);
  const auto pack_lanes = [&nibble](__m128i pairs) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(pairs, nibble), 4),
                        _mm_and_si128(_mm_srli_epi16(pairs, 8), nibble));
  };
  for (; x + 16 <= kRowBytes; x += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x + 16));
    const __m128i packed = _mm_packus_epi16(pack_lanes(first), pack_lanes(second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), packed);
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(filtered + x), _mm_sub_epi8(packed, up));
  }
#endif
  for (; x < kRowBytes; ++x) {
    row[x] = static_cast<std::uint8_t>(((line[2 * x] & 0x0F) << 4) | (line[2 * x + 1] & 0x0F));
    filtered[x] = static_cast<std::uint8_t>(row[x] - above[x]);
  }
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
  if (deflateInit2(&stream, 1, Z_DEFLATED, -kWindowBits, 4, Z_RLE) != Z_OK) return false;
  std::array<std::array<std::uint8_t, kRowBytes>, 2> packed{};
  std::array<std::uint8_t, kRowBytes + 1> filtered{};
  filtered[0] = kFilterUp;
  std::size_t last_packed = 0;  // which of `packed` holds the row above: zeros above the top
  std::string data(kZlibHeader.begin(), kZlibHeader.end());
  uLong adler = adler32(0, nullptr, 0);
  std::array<std::uint8_t, kDataChunkBytes> out;
  bool ok = true;
  for (std::size_t y = 0; y < kScreenHeight && ok; ++y) {
    const Colour* line = pixels.data() + y * kScreenWidth;
    // A row that repeats the row above filters to zeros; most rows of a screen do.
    if (y > 0 && std::memcmp(line, line - kScreenWidth, kScreenWidth) == 0) {
      std::memset(filtered.data() + 1, 0, kRowBytes);
      adler = AdlerOfZeroRow(adler);
    } else {
      const std::uint8_t* above = packed[last_packed].data();
      last_packed ^= 1;
      std::uint8_t* row = packed[last_packed].data();
      PackAndFilterRow(line, above, row, filtered.data() + 1);
      adler = adler32(adler, filtered.data(), static_cast<uInt>(filtered.size()));
    }
    const bool last = y + 1 == kScreenHeight;
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    for (;;) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      data.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
      if (stream.avail_out == 0) continue;
      if (!last ? stream.avail_in == 0 : status == Z_STREAM_END) break;
    }
  }
  deflateEnd(&stream);
  if (!ok) return false;
  for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>(adler >> shift));
  AppendDataChunks(file, data);
  return true;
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
