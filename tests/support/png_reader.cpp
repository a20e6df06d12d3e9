// Reading a palette-indexed screen PNG back into a screen, for the golden comparisons.
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace vellumar::testing {

namespace {

// libpng reports errors by longjmp, so nothing with a destructor may live in this frame.
bool ReadIndexRows(std::FILE* file, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != kScreenWidth ||
      png_get_image_height(png, info) != kScreenHeight ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // One byte per pixel, holding the palette index.
  png_set_packing(png);
  png_read_update_info(png, info);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<Screen> ReadScreenPng(const std::filesystem::path& path) {
  std::vector<png_byte> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  std::vector<png_bytep> rows(kScreenHeight);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * kScreenWidth;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  const bool read = ReadIndexRows(file, rows.data());
  std::fclose(file);
  if (!read) return std::nullopt;
  Screen screen;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      screen.Plot(x, y, pixels[static_cast<std::size_t>(y) * kScreenWidth + x]);
    }
  }
  return screen;
}

}  // namespace vellumar::testing
