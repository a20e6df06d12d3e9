// Reading PNG files back, knowing nothing of the writer: whole images through libpng, and the
// chunks and the zlib stream one by one for the tests of the encoder itself.
#include "support/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace vellumar::test_support {

namespace {

// Far beyond any picture a test reads; keeps a broken header from asking for gigabytes.
constexpr png_uint_32 kMostPixelsPerSide = 1 << 16;

// What libpng gives, in plain storage: the frame that calls setjmp holds nothing with a
// destructor, since libpng reports errors by longjmp.
struct RawPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int palette_size = 0;
  png_color palette[PNG_MAX_PALETTE_LENGTH] = {};
  png_bytep pixels = nullptr;  // malloc'd, width * height indices
  png_bytepp rows = nullptr;   // malloc'd, one pointer a row into `pixels`
};

void FreeRaw(RawPng* raw) {
  std::free(raw->rows);
  std::free(raw->pixels);
  raw->rows = nullptr;
  raw->pixels = nullptr;
}

bool ReadRaw(std::FILE* file, RawPng* raw) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    FreeRaw(raw);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  raw->width = png_get_image_width(png, info);
  raw->height = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || raw->width == 0 ||
      raw->height == 0 || raw->width > kMostPixelsPerSide || raw->height > kMostPixelsPerSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_colorp entries = nullptr;
  if (png_get_PLTE(png, info, &entries, &raw->palette_size) != 0) {
    for (int i = 0; i < raw->palette_size; ++i) raw->palette[i] = entries[i];
  }
  png_set_packing(png);  // one byte per index, whatever the bit depth
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  raw->pixels = static_cast<png_bytep>(std::malloc(std::size_t{raw->width} * raw->height));
  raw->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * raw->height));
  if (raw->pixels == nullptr || raw->rows == nullptr) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < raw->height; ++y)
    raw->rows[y] = raw->pixels + std::size_t{y} * raw->width;
  png_read_image(png, raw->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

}  // namespace

std::optional<IndexedPng> ReadIndexedPng(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  RawPng raw;
  const bool read = ReadRaw(file, &raw);
  std::fclose(file);
  if (!read) return std::nullopt;
  IndexedPng image;
  image.width = raw.width;
  image.height = raw.height;
  for (int i = 0; i < raw.palette_size; ++i) {
    image.palette.push_back({raw.palette[i].red, raw.palette[i].green, raw.palette[i].blue});
  }
  image.indices.assign(raw.pixels, raw.pixels + std::size_t{raw.width} * raw.height);
  FreeRaw(&raw);
  return image;
}

std::optional<Screen> ReadScreenPng(const std::filesystem::path& path) {
  const auto image = ReadIndexedPng(path);
  if (!image || image->width != kScreenWidth || image->height != kScreenHeight) return std::nullopt;
  Screen screen;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    screen.WriteSpan(0, y, image->indices.data() + static_cast<std::size_t>(y) * kScreenWidth,
                     kScreenWidth);
  }
  return screen;
}

std::optional<PngChunks> ReadPngChunks(const std::string& png) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
    ADD_FAILURE() << "no PNG signature";
    return std::nullopt;
  }
  PngChunks chunks;
  for (std::size_t at = 8; at < png.size();) {
    if (png.size() - at < 12 || png.size() - at - 12 < BigEndian(png, at)) {
      ADD_FAILURE() << "chunk " << chunks.types.size() << " runs past the end";
      return std::nullopt;
    }
    const std::uint32_t size = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    if (crc32(0, typed, size + 4) != BigEndian(png, at + 8 + size)) {
      ADD_FAILURE() << "bad CRC in chunk " << chunks.types.size() << " (" << type << ")";
      return std::nullopt;
    }
    chunks.types.push_back(type);
    if (type == "IDAT") {
      chunks.data_sizes.push_back(size);
      chunks.image_data.append(png, at + 8, size);
    }
    at += 12 + size;
  }
  return chunks;
}

std::optional<std::string> InflateZlibStream(const std::string& stream, std::size_t most) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  // One byte of room more than allowed, so that a stream that decodes to more shows.
  std::string out(most + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace vellumar::test_support
