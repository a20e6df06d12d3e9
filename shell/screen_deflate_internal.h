// The screen encoder's Huffman code builder, reachable apart from the encoder for the alphabets
// and limits that screens never give it.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumar::screen_deflate_internal {

// The code lengths of a Huffman code for the frequencies of at most 286 symbols (empty for
// more, or for more used symbols than a code of `limit` bits has), none longer than `limit` bits,
// 0 for the symbols of frequency 0. A code of a single symbol gets a second one beside it, unused,
// so that the code is complete, where the alphabet has a second symbol.
[[nodiscard]] std::vector<std::uint8_t> HuffmanCodeLengths(
    const std::vector<std::uint32_t>& frequencies, int limit);

}  // namespace vellumar::screen_deflate_internal
