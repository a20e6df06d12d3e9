// The zlib stream of a screen's PNG rows, made by a deflate encoder for flat 16-colour pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace vellumar {

// Bytes of one PNG row of the screen: the filter byte, then two pixels a byte.
inline constexpr std::size_t kPngRowStride = 1 + kScreenWidth / 2;

// The CRC-32 of PNG chunks: `crc` is 0 to start, or the CRC of the bytes before `data`.
[[nodiscard]] std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// Appends to `out` the zlib stream of the screen's image data: each row a filter byte of 0
// (none) and the row's pixels two a byte, the left one in the high half.
void AppendScreenZlibStream(std::string& out, const Screen::Pixels& pixels);

}  // namespace vellumar
