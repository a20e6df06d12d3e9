// Reading PNG files back, knowing nothing of the writer: whole images through libpng, and the
// chunks and the zlib stream one by one for the tests of the encoder itself.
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

// The screen a 640x480 palette PNG holds, each pixel its palette index; nullopt for a missing
// file, another size or another kind of PNG.
[[nodiscard]] std::optional<Screen> ReadScreenPng(const std::filesystem::path& path);

// The chunks of PNG bytes in order, each one's CRC checked against zlib's, and the data of the
// IDAT chunks joined into the zlib stream they carry.
struct PngChunks {
  std::vector<std::string> types;
  std::vector<std::size_t> data_sizes;  // of the IDAT chunks
  std::string image_data;
};
// nullopt, with a test failure naming the chunk, where the bytes are not PNG chunks end to end.
[[nodiscard]] std::optional<PngChunks> ReadPngChunks(const std::string& png);

// Inflates a whole zlib stream with zlib, which checks its header and its Adler-32 trailer;
// nullopt unless the stream decodes to at most `most` bytes and ends exactly at the end of the
// data.
[[nodiscard]] std::optional<std::string> InflateZlibStream(const std::string& stream,
                                                           std::size_t most);

}  // namespace vellumar::test_support
