// Reading PNG files back, knowing nothing of the writer: a decoder of the tests' own (its own
// inflater, held to zlib and libpng by tests/shell/png_reader_test.cpp where those exist), whole
// images, and the chunks and the zlib stream one by one for the tests of the encoder itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace vellumar::test_support {

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// A palette-indexed PNG: its size, its palette, and one palette index per pixel, row by row.
struct IndexedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<PaletteEntry> palette;
  std::vector<std::uint8_t> indices;
};

// The palette PNG in the file, whatever its bit depth and interlacing; nullopt for a missing
// file, one that does not decode, or another kind of PNG.
[[nodiscard]] std::optional<IndexedPng> ReadIndexedPng(const std::filesystem::path& path);
// The same from the bytes of a PNG file.
[[nodiscard]] std::optional<IndexedPng> DecodeIndexedPng(const std::string& png);

// The screen a 640x480 palette PNG holds, each pixel its palette index; nullopt for a missing
// file, another size or another kind of PNG.
[[nodiscard]] std::optional<Screen> ReadScreenPng(const std::filesystem::path& path);

// The chunks of PNG bytes in order, each one's CRC checked, and the data of the IDAT chunks
// joined into the zlib stream they carry.
struct PngChunks {
  std::vector<std::string> types;
  std::vector<std::size_t> data_sizes;  // of the IDAT chunks
  std::string image_data;
};
// nullopt, with a test failure naming the chunk, where the bytes are not PNG chunks end to end.
[[nodiscard]] std::optional<PngChunks> ReadPngChunks(const std::string& png);

// Inflates a whole zlib stream, its header and its Adler-32 trailer checked; nullopt unless the
// stream decodes to at most `most` bytes and ends exactly at the end of the data.
[[nodiscard]] std::optional<std::string> InflateZlibStream(const std::string& stream,
                                                           std::size_t most);

// The raw deflate data (no zlib header or trailer) decoded: nullopt for a malformed stream, one
// that decodes to more than `most` bytes, or one with bytes after its last block.
[[nodiscard]] std::optional<std::string> InflateDeflateData(const std::string& data,
                                                            std::size_t most);

// The checksums the formats use, computed bit by bit from their definitions.
[[nodiscard]] std::uint32_t Crc32Of(const std::string& bytes);
[[nodiscard]] std::uint32_t Adler32Of(const std::string& bytes);

}  // namespace vellumar::test_support
