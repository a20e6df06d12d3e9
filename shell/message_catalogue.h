// A compiled message catalogue (the .mo files msgfmt makes) read into a table of its texts.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar {

// The catalogue's translations by their English text. Only plain messages are kept: the
// header (the empty text), texts with a context and plural forms are not asked for by Tr.
class MessageCatalogue {
 public:
  // The translation of `english`, or none when the catalogue has no text for it.
  [[nodiscard]] std::optional<std::string_view> Find(std::string_view english) const;
  [[nodiscard]] std::size_t size() const { return texts_.size(); }

 private:
  friend std::optional<MessageCatalogue> ReadMessageCatalogue(std::string_view bytes);
  std::map<std::string, std::string, std::less<>> texts_;
};

// The catalogue held in `bytes`, in either byte order; none when they are not a whole, sound
// catalogue (every table and text within the bytes, every text ended by its zero byte).
[[nodiscard]] std::optional<MessageCatalogue> ReadMessageCatalogue(std::string_view bytes);

}  // namespace vellumar
