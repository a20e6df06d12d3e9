// Screens as PNG files: 4-bit palette-indexed, so a pixel's index is its colour number.
#include "shell/screen_png.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/palette.h"
#include "shell/screen_deflate.h"

namespace vellumar {

namespace {

constexpr std::uint8_t kBitDepth = 4;
constexpr std::uint8_t kColourTypePalette = 3;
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
  std::uint32_t crc = Crc32(0, reinterpret_cast<const std::uint8_t*>(type.data()), 4);
  if (size != 0) crc = Crc32(crc, data, size);
  AppendBigEndian(file, crc);
}

// The compressed image data, split into chunks of kDataChunkBytes.
void AppendDataChunks(std::string& file, const std::string& data) {
  for (std::size_t at = 0; at < data.size(); at += kDataChunkBytes) {
    AppendChunk(file, "IDAT", reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                std::min(kDataChunkBytes, data.size() - at));
  }
}

}  // namespace

std::string ScreenPngBytes(const Screen& screen) {
  std::string file;
  file.reserve(kPngRowStride * kScreenHeight / 8);
  file.append(kSignature);
  std::array<std::uint8_t, 13> header{};
  header[2] = static_cast<std::uint8_t>(kScreenWidth >> 8);
  header[3] = static_cast<std::uint8_t>(kScreenWidth);
  header[6] = static_cast<std::uint8_t>(kScreenHeight >> 8);
  header[7] = static_cast<std::uint8_t>(kScreenHeight);
  header[8] = kBitDepth;
  header[9] = kColourTypePalette;
  AppendChunk(file, "IHDR", header.data(), header.size());
  std::array<std::uint8_t, 3 * kStandardPalette.size()> palette{};
  for (std::size_t i = 0; i < kStandardPalette.size(); ++i) {
    palette[3 * i] = kStandardPalette[i].red;
    palette[3 * i + 1] = kStandardPalette[i].green;
    palette[3 * i + 2] = kStandardPalette[i].blue;
  }
  AppendChunk(file, "PLTE", palette.data(), palette.size());
  std::string data;
  data.reserve(kPngRowStride * kScreenHeight / 16);
  AppendScreenZlibStream(data, screen.pixels());
  AppendDataChunks(file, data);
  AppendChunk(file, "IEND", nullptr, 0);
  return file;
}

OutputResult WriteScreenPng(const Screen& screen, const std::filesystem::path& path) {
  return WriteOutputFile(path, ScreenPngBytes(screen));
}

}  // namespace vellumar
