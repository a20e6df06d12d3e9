// A compiled message catalogue read into a table of its texts, every offset checked against the
// file's own size before it is used.
#include "shell/message_catalogue.h"

#include <cstdint>

namespace vellumar {

namespace {

constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::uint32_t kMagicSwapped = 0xDE120495;
// Major revision 0 is the only layout there is; minor revisions add tables this reader skips.
constexpr std::uint32_t kMajorRevisionMask = 0xFFFF0000;
constexpr std::size_t kHeaderBytes = 28;
constexpr std::size_t kEntryBytes = 8;
// What separates a context from its text, and a text from its plural.
constexpr char kContextSeparator = '\x04';
constexpr char kPluralSeparator = '\0';

// The 32-bit words of the file in its own byte order.
class Words {
 public:
  Words(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  [[nodiscard]] std::optional<std::uint32_t> At(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[offset + static_cast<std::size_t>(i)]);
      word |= std::uint32_t{byte} << (swapped_ ? 8 * (3 - i) : 8 * i);
    }
    return word;
  }

  // The text an (length, offset) entry names: it lies within the file and a zero ends it.
  [[nodiscard]] std::optional<std::string_view> Text(std::size_t entry) const {
    const auto length = At(entry);
    const auto offset = At(entry + 4);
    if (!length || !offset) return std::nullopt;
    if (*offset > bytes_.size() || bytes_.size() - *offset <= *length) return std::nullopt;
    if (bytes_[*offset + *length] != '\0') return std::nullopt;
    return bytes_.substr(*offset, *length);
  }

 private:
  std::string_view bytes_;
  bool swapped_;
};

}  // namespace

std::optional<std::string_view> MessageCatalogue::Find(std::string_view english) const {
  const auto found = texts_.find(english);
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}

std::optional<MessageCatalogue> ReadMessageCatalogue(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const auto magic = Words(bytes, false).At(0);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  const Words words(bytes, magic == kMagicSwapped);
  const auto revision = words.At(4);
  const auto count = words.At(8);
  const auto originals = words.At(12);
  const auto translations = words.At(16);
  if (!revision || !count || !originals || !translations) return std::nullopt;
  if ((*revision & kMajorRevisionMask) != 0) return std::nullopt;
  // Both tables within the file before any entry is read: a huge count is refused at once.
  for (const std::uint32_t table : {*originals, *translations}) {
    if (table > bytes.size() || (bytes.size() - table) / kEntryBytes < *count) return std::nullopt;
  }
  MessageCatalogue catalogue;
  for (std::size_t i = 0; i < *count; ++i) {
    const auto english = words.Text(*originals + i * kEntryBytes);
    const auto translated = words.Text(*translations + i * kEntryBytes);
    if (!english || !translated) return std::nullopt;
    if (english->empty() || translated->empty()) continue;
    if (english->find(kContextSeparator) != std::string_view::npos ||
        english->find(kPluralSeparator) != std::string_view::npos) {
      continue;
    }
    catalogue.texts_.emplace(std::string(*english), std::string(*translated));
  }
  return catalogue;
}

}  // namespace vellumar
