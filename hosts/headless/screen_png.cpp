// Screens as PNG files: 4-bit palette-indexed, so a pixel's index is its colour number.
#include <png.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace vellumar {

namespace {

constexpr std::array<png_color, 16> kStandardPalette = {{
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
constexpr int kBitDepth = 4;
constexpr std::size_t kRowBytes = kScreenWidth / 2;

// The encoded file grows in memory, so that the output writer puts it in place whole or not at all.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp /*png*/) {}

// libpng reports errors by longjmp, so nothing with a destructor may live in this frame.
bool WritePackedRows(std::string* file, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, AppendToString, FlushNothing);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, kBitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, kStandardPalette.data(), static_cast<int>(kStandardPalette.size()));
  // Screens are large areas of one colour and rows that repeat the row above: the "up" filter
  // turns a repeated row into zeros, and run-length matching packs those runs and the flat
  // areas without searching for longer matches. Measured on the program's screens (main
  // screen, graphs, analysis, help, demo) against level 1 with no filter: a quarter smaller and
  // a little faster; the smaller block buffer of memory level 4 is both smaller and faster than
  // the default 8 here.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_mem_level(png, 4);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

OutputResult WriteScreenPng(const Screen& screen, const std::filesystem::path& path) {
  std::vector<png_byte> packed(kRowBytes * kScreenHeight);
  std::vector<png_bytep> rows(kScreenHeight);
  const auto& pixels = screen.pixels();
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    png_bytep row = packed.data() + y * kRowBytes;
    rows[y] = row;
    const Colour* line = pixels.data() + y * kScreenWidth;
    for (std::size_t x = 0; x < kRowBytes; ++x) {
      row[x] = static_cast<png_byte>(((line[2 * x] & 0x0F) << 4) | (line[2 * x + 1] & 0x0F));
    }
  }
  std::string file;
  file.reserve(kRowBytes * kScreenHeight / 8);
  if (!WritePackedRows(&file, rows.data())) return {ENOMEM};
  return WriteOutputFile(path, file);
}

}  // namespace vellumar
