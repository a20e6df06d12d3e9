// Fuzz target: reading any bytes as the help text and drawing its lines where the window does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/help_viewer.h"
#include "platform/cp866.h"
#include "platform/screen.h"
#include "ui/bitmap_font.h"

namespace {

constexpr std::size_t kHelpLines = 14;
constexpr std::int32_t kHelpTextX = 95;
constexpr std::int32_t kHelpTextTop = 122;
constexpr std::int32_t kHelpLineSpacing = 16;

// The help file's line rules for a text of plain ASCII written out plainly, as the reference the
// reader must agree with: the text ends at a Ctrl-Z, a line at CR LF, a lone CR or a lone LF, and
// a line keeps its first 255 bytes. (A text with other bytes may be UTF-8 or code page 866; for
// it the reader is held to the bounds below.)
std::vector<vellumar::Text> ReferenceLines(std::string_view bytes) {
  const std::size_t end_of_text = std::min(bytes.find('\x1A'), bytes.size());
  bytes = bytes.substr(0, end_of_text);
  std::vector<vellumar::Text> lines;
  std::size_t pos = 0;
  while (lines.size() < kHelpLines && pos < bytes.size()) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    lines.emplace_back(bytes.substr(pos, std::min(end - pos, vellumar::kMaxTextLength)));
    pos = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') {
      ++pos;
    }
  }
  return lines;
}

bool IsPlainAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A font in which every glyph is a full block, so that every drawn byte lights pixels.
const vellumar::BitmapFont& BlockFont() {
  static const vellumar::BitmapFont font = [] {
    vellumar::BitmapFont f;
    f.height = 16;
    f.glyphs.fill(0xFF);
    return f;
  }();
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  const std::vector<vellumar::Text> lines = vellumar::ReadHelpLines(in, kHelpLines);

  if (lines.size() > kHelpLines) std::abort();
  for (const vellumar::Text& line : lines) {
    if (line.size() > vellumar::kMaxTextLength) std::abort();
    if (line.find_first_of("\r\n\x1A") != vellumar::Text::npos) std::abort();
  }
  if (IsPlainAscii(bytes) && lines != ReferenceLines(bytes)) std::abort();

  // Long lines run past the right edge of the screen; the screen buffer must clip them.
  vellumar::Screen screen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto row = kHelpTextTop + kHelpLineSpacing * static_cast<std::int32_t>(i + 1);
    vellumar::DrawMarkedText(screen, kHelpTextX, row, lines[i], BlockFont());
  }
  return 0;
}
