// Conversions between code page 866 and UTF-8 at the program's edges.
#include "platform/cp866.h"

namespace vellumar {

// The lead byte holds the length mark and the top bits, each later byte six more: U+0416 (Ж) gives
// D0 96.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One malformed sequence or unmapped character discards the whole text; empty input gives an empty
// text.
std::optional<Text> Utf8ToCp866(std::string_view utf8) {
  Text out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Moves pos only on success, so a failure has to leave the loop.
    const auto cp = DecodeUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    const auto byte = Cp866FromCodePoint(*cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  // Two bytes a Cyrillic letter: the usual line is grown once.
  out.reserve(cp866.size() * 2);
  // Bytes below 20h stay control characters, not the pictures of kCp866Control. Box-drawing
  // characters take three bytes, so a line of them outgrows the reserve.
  for (const char c : cp866) AppendUtf8(out, CodePointFromCp866(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace vellumar
