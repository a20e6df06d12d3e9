// Escaping for messages: whatever a name holds, the terminal shows it and nothing else.
#include "shell/message_text.h"

#include "platform/cp866.h"

namespace vellumar {

namespace {

// Two digits come out even for small bytes, high half first: 0x1B gives \x1b and 0x07 gives \x07.
void AppendHex(std::string& out, unsigned char byte) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string EscapedForMessage(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto cp = DecodeUtf8(text, pos);
    if (!cp) {
      // A byte that starts no valid sequence is escaped alone, and decoding resumes at the byte
      // after it.
      AppendHex(out, static_cast<unsigned char>(text[pos++]));
      continue;
    }
    if (*cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0)) {
      // The bytes are escaped, not the code point, so the two-byte U+0085 becomes \xc2\x85.
      for (std::size_t i = start; i < pos; ++i) AppendHex(out, static_cast<unsigned char>(text[i]));
      continue;
    }
    out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string QuotedForMessage(std::string_view text) {
  return "\"" + EscapedForMessage(text) + "\"";
}

}  // namespace vellumar
