// The tests' own PNG reader and inflater held to zlib and libpng: whatever zlib compresses (every
// level and strategy, so stored, fixed and dynamic blocks) inflates back the same, the checksums
// agree, palette PNGs that libpng writes (every bit depth, plain and interlaced) decode to
// libpng's pixels, and the program's screenshots decode alike through libpng and the reader.
#include "support/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/screen_png.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"

namespace vellumar {
namespace {

using test_support::Noise;

// Inputs that make zlib choose each kind of block and match: nothing, text, long runs, noise,
// repeats farther back than the longest match, and more than one stored block holds.
std::vector<std::pair<const char*, std::string>> Inputs() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "A*SIN(B*X+C) " + std::to_string(i * i) + "\n";
  std::string noise;
  for (int i = 0; i < 100000; ++i) noise.push_back(static_cast<char>(Noise(i, 7)));
  std::string far_repeats = noise.substr(0, 20000) + noise.substr(0, 20000);
  std::string mixed = std::string(5000, '\0') + noise.substr(0, 3000) + text;
  return {{"empty", ""},    {"one byte", "x"},
          {"text", text},   {"a long run", std::string(70000, 'q')},
          {"noise", noise}, {"repeats 20 K back", far_repeats},
          {"mixed", mixed}};
}

std::string ZlibCompress(const std::string& input, int level, int strategy, int window_bits) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, strategy), Z_OK);
  std::string out(deflateBound(&z, input.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(PngReader, InflatesWhatZlibCompressesAtEveryLevelAndStrategy) {
  struct Setting {
    int level;
    int strategy;
  };
  const Setting kSettings[] = {{0, Z_DEFAULT_STRATEGY},
                               {1, Z_DEFAULT_STRATEGY},
                               {6, Z_DEFAULT_STRATEGY},
                               {9, Z_DEFAULT_STRATEGY},
                               {6, Z_FILTERED},
                               {6, Z_HUFFMAN_ONLY},
                               {6, Z_RLE},
                               {6, Z_FIXED}};
  for (const auto& [name, input] : Inputs()) {
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(std::string(name) + ", level " + std::to_string(s.level) + ", strategy " +
                   std::to_string(s.strategy));
      const std::string stream = ZlibCompress(input, s.level, s.strategy, 15);
      const auto zlib_form = test_support::InflateZlibStream(stream, input.size());
      ASSERT_TRUE(zlib_form.has_value());
      EXPECT_TRUE(*zlib_form == input);
      const std::string raw = ZlibCompress(input, s.level, s.strategy, -15);
      const auto raw_form = test_support::InflateDeflateData(raw, input.size());
      ASSERT_TRUE(raw_form.has_value());
      EXPECT_TRUE(*raw_form == input);
    }
  }
}

TEST(PngReader, RefusesBrokenStreamsAndStreamsLongerThanAllowed) {
  const std::string input = Inputs()[2].second;
  const std::string good = ZlibCompress(input, 9, Z_DEFAULT_STRATEGY, 15);
  ASSERT_TRUE(test_support::InflateZlibStream(good, input.size()).has_value());
  std::string wrong_trailer = good;
  wrong_trailer.back() ^= 1;
  std::string wrong_header = good;
  wrong_header[1] ^= 1;
  std::string wrong_data = good;
  wrong_data[good.size() / 2] ^= 0x10;
  struct Case {
    const char* name;
    std::string stream;
    std::size_t most;
  };
  const Case kCases[] = {
      {"a wrong trailer", wrong_trailer, input.size()},
      {"a wrong header check", wrong_header, input.size()},
      {"a changed byte inside", wrong_data, input.size()},
      {"cut short", good.substr(0, good.size() - 1), input.size()},
      {"a byte after the end", good + "x", input.size()},
      {"more than allowed", good, input.size() - 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(test_support::InflateZlibStream(c.stream, c.most).has_value());
  }
}

TEST(PngReader, ChecksumsAgreeWithZlib) {
  for (const auto& [name, input] : Inputs()) {
    SCOPED_TRACE(name);
    const auto* data = reinterpret_cast<const Bytef*>(input.data());
    const auto size = static_cast<uInt>(input.size());
    EXPECT_EQ(test_support::Crc32Of(input), crc32(0, data, size));
    EXPECT_EQ(test_support::Adler32Of(input), adler32(1, data, size));
  }
}

// A palette picture for libpng to write: its size, its bit depth, its indices.
struct Picture {
  png_uint_32 width;
  png_uint_32 height;
  int depth;
  bool interlaced;
  std::vector<png_byte> indices;  // one a pixel
  std::vector<png_color> palette;
};

void AppendToString(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// libpng reports errors by longjmp: `rows` and `out` are made by the caller, so that this frame
// holds nothing with a destructor.
bool WriteWithLibpng(const Picture& picture, png_bytepp rows, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToString, nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, picture.depth, PNG_COLOR_TYPE_PALETTE,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  // Every filter, chosen row by row, so that each kind is met.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  png_set_packing(png);  // one index a byte in, packed to the bit depth out
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string PngOf(Picture& picture) {
  std::vector<png_bytep> rows(picture.height);
  for (png_uint_32 y = 0; y < picture.height; ++y)
    rows[y] = picture.indices.data() + std::size_t{y} * picture.width;
  std::string out;
  EXPECT_TRUE(WriteWithLibpng(picture, rows.data(), &out));
  return out;
}

TEST(PngReader, DecodesWhatLibpngWritesAtEveryDepthPlainAndInterlaced) {
  struct Shape {
    png_uint_32 width;
    png_uint_32 height;
  };
  // Odd sizes leave part bytes at the ends of rows and empty passes in the interlacing.
  const Shape kShapes[] = {{1, 1}, {3, 2}, {13, 11}, {640, 48}};
  for (const int depth : {1, 2, 4, 8}) {
    for (const bool interlaced : {false, true}) {
      for (const Shape& shape : kShapes) {
        SCOPED_TRACE("depth " + std::to_string(depth) + (interlaced ? ", interlaced, " : ", ") +
                     std::to_string(shape.width) + "x" + std::to_string(shape.height));
        Picture picture{shape.width, shape.height, depth, interlaced, {}, {}};
        const int colours = 1 << depth;
        for (int i = 0; i < colours; ++i) {
          picture.palette.push_back({static_cast<png_byte>(Noise(i, 1)),
                                     static_cast<png_byte>(Noise(i, 2)),
                                     static_cast<png_byte>(Noise(i, 3))});
        }
        for (png_uint_32 y = 0; y < shape.height; ++y) {
          for (png_uint_32 x = 0; x < shape.width; ++x) {
            // Smooth in places and noisy in others, so that the filters differ row by row.
            const std::uint32_t value =
                y % 3 == 0 ? x / 5 : Noise(static_cast<int>(x), static_cast<int>(y));
            picture.indices.push_back(static_cast<png_byte>(value % colours));
          }
        }
        const auto decoded = test_support::DecodeIndexedPng(PngOf(picture));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, shape.width);
        EXPECT_EQ(decoded->height, shape.height);
        ASSERT_EQ(decoded->palette.size(), picture.palette.size());
        for (std::size_t i = 0; i < picture.palette.size(); ++i) {
          EXPECT_EQ(decoded->palette[i].red, picture.palette[i].red) << i;
          EXPECT_EQ(decoded->palette[i].green, picture.palette[i].green) << i;
          EXPECT_EQ(decoded->palette[i].blue, picture.palette[i].blue) << i;
        }
        EXPECT_TRUE(decoded->indices == picture.indices);
      }
    }
  }
}

// libpng's indices of a palette PNG file, malloc'd into `pixels`. The frame that calls setjmp
// holds nothing with a destructor, and what it changes after setjmp is volatile.
bool ReadWithLibpng(std::FILE* file, png_uint_32* width, png_uint_32* height, png_bytep* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  png_bytepp volatile rows = nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(*pixels);
    *pixels = nullptr;
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not palette");
  png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *pixels = static_cast<png_bytep>(std::malloc(std::size_t{*width} * *height));
  rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * *height));
  if (*pixels == nullptr || rows == nullptr) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < *height; ++y) rows[y] = *pixels + std::size_t{y} * *width;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(rows);
  return true;
}

std::vector<std::uint8_t> LibpngIndices(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  png_bytep pixels = nullptr;
  const bool read = ReadWithLibpng(file, &width, &height, &pixels);
  std::fclose(file);
  if (!read) return {};
  std::vector<std::uint8_t> indices(pixels, pixels + std::size_t{width} * height);
  std::free(pixels);
  return indices;
}

TEST(PngReader, TheProgramsScreenshotsDecodeAlikeThroughLibpngAndTheReader) {
  test_support::TempDir dir;
  Screen noise;
  Screen bands;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      noise.Plot(x, y, static_cast<Colour>(Noise(x, y) & 15));
      bands.Plot(x, y, static_cast<Colour>((x / 40 + y / 30) & 15));
    }
  }
  const std::pair<const char*, Screen> kScreens[] = {
      {"black", Screen{}}, {"noise", noise}, {"bands", bands}};
  for (const auto& [name, screen] : kScreens) {
    SCOPED_TRACE(name);
    const auto path = dir / "screen.png";
    ASSERT_TRUE(WriteScreenPng(screen, path));
    const std::vector<std::uint8_t> by_libpng = LibpngIndices(path);
    ASSERT_EQ(by_libpng.size(), screen.pixels().size());
    EXPECT_TRUE(std::equal(by_libpng.begin(), by_libpng.end(), screen.pixels().begin()));
    const auto by_reader = test_support::ReadScreenPng(path);
    ASSERT_TRUE(by_reader.has_value());
    EXPECT_TRUE(by_reader->pixels() == screen.pixels());
  }
}

}  // namespace
}  // namespace vellumar
