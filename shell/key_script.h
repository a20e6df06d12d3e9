// Key scripts: the text form of a scripted session, its reader and the writer of its tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_code.h"
#include "shell/pc_keyboard.h"

namespace vellumar {

struct ScriptItem {
  enum class Kind { kKeys, kShot };
  Kind kind = Kind::kKeys;
  std::vector<KeyCode> keys;             // one word, or a [ ... ] group arriving together
  std::string shot_path;                 // for kShot
  std::optional<std::uint64_t> wait_ms;  // arrives this long after the previous item was consumed
};

// The items of a script, held compactly: a run of keys without waits is one entry of one byte
// per typed character (two per other key), so a script takes about as much memory as its text.
// Items are handed out by value, built from the entries; going through them in order is cheap.
class ScriptItems {
 public:
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] ScriptItem operator[](std::size_t index) const;
  // As operator[], but an index past the end throws std::out_of_range.
  [[nodiscard]] ScriptItem at(std::size_t index) const;

  class Iterator {
   public:
    Iterator(const ScriptItems* items, std::size_t index) : items_(items), index_(index) {}
    ScriptItem operator*() const { return (*items_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const ScriptItems* items_;
    std::size_t index_;
  };
  [[nodiscard]] Iterator begin() const { return {this, 0}; }
  [[nodiscard]] Iterator end() const { return {this, count_}; }

  // For the reader. `typed` is the code page 866 character that a key of a text types.
  void AddKey(KeyCode key, std::optional<unsigned char> typed,
              std::optional<std::uint64_t> wait_ms);
  void AddGroup(const std::vector<KeyCode>& keys, std::optional<std::uint64_t> wait_ms);
  void AddShot(std::string_view path, std::optional<std::uint64_t> wait_ms);

 private:
  enum class EntryKind : std::uint8_t { kText, kWords, kGroup, kShot };
  struct Entry {
    std::uint32_t offset;      // into data_; a timed entry's wait is the 8 bytes before it
    std::uint32_t count : 29;  // characters, words, group words or path bytes
    std::uint32_t kind : 2;
    std::uint32_t timed : 1;
  };
  static constexpr std::uint32_t kMaxRun = (std::uint32_t{1} << 29) - 1;

  void StartEntry(EntryKind kind, std::optional<std::uint64_t> wait_ms);
  void AppendWord(KeyCode key);
  [[nodiscard]] std::size_t ItemsIn(const Entry& entry) const;
  [[nodiscard]] KeyCode WordAt(std::size_t offset) const;
  [[nodiscard]] ScriptItem Build(const Entry& entry, std::size_t within) const;

  std::vector<Entry> entries_;
  std::string data_;
  std::size_t count_ = 0;
  // Where the last lookup ended, so that a walk in order does not start over each time.
  mutable std::size_t cursor_entry_ = 0;
  mutable std::size_t cursor_first_item_ = 0;
};

struct KeyScript {
  ScriptItems items;
};

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a whole script (UTF-8); a bad token throws KeyScriptError with a message naming it
// (control bytes of the token escaped, so the message is safe to print).
[[nodiscard]] KeyScript ParseKeyScript(std::string_view utf8_script);

// The token that reads back as exactly `key`: its key name, a one-character text, or 0xHHHH,
// whichever comes first.
[[nodiscard]] std::string KeyScriptToken(KeyCode key);
// The word as a character inside a quoted text (UTF-8, escaped), where the reader types exactly
// that word for it; none for other words.
[[nodiscard]] std::optional<std::string> KeyScriptText(KeyCode key);

}  // namespace vellumar
