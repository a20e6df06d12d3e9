// The key-script reader (key names, typed texts, raw words, groups, waits and shots) and the
// writer of single tokens.
#include "shell/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/cp866.h"
#include "platform/key_queue.h"
#include "platform/output_file.h"
#include "shell/message_text.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

// 256 << 20 is 268,435,456 bytes, or 2^28, so a shot's path cut from such a script fits the 29-bit
// entry count.
constexpr std::size_t kMaxScriptBytes = std::size_t{256} << 20;

// Changes ASCII case only in the default locale and keeps the length, so a prefix found in the
// result sits at the same offset in the original token. The cast matters because tolower is
// undefined for negative char values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- The reader ----

class ScriptReader {
 public:
  explicit ScriptReader(std::string_view text) : text_(text) {}

  // Each pass starts on the first byte of a token, and that byte alone picks the reader, which
  // must leave pos_ past what it took. The script is moved out at the end, so a reader serves for
  // one call.
  KeyScript Read() {
    while (SkipSpaceAndComments()) {
      const std::size_t token_line = line_;
      const char c = text_[pos_];
      if (c == '"') {
        ReadQuotedText();
      } else if (c == '[') {
        ++pos_;
        OpenGroup(token_line);
      } else if (c == ']') {
        ++pos_;
        CloseGroup(token_line);
      } else {
        ReadWord();
      }
    }
    if (group_) Fail(group_line_, Tr("unterminated group \"[\""));
    return std::move(script_);
  }

 private:
  // The message names the token as written, escaped: a NUL would cut it short and an ESC would
  // reach the terminal. `what` is already in the user's language.
  [[noreturn]] static void Fail(std::size_t line, const std::string& what) {
    throw KeyScriptError(EscapedForMessage(Tr("line {}: {}", {std::to_string(line), what})));
  }
  static std::string Quote(std::string_view token) { return "\"" + std::string(token) + "\""; }

  // Moves to the start of the next token; false at the end of the script.
  bool SkipSpaceAndComments() {
    // A comment stops at its newline without taking it, so the next pass counts that line like any
    // other.
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  // Brackets, quotes and # end a word even without a space, so F1"ab" is two tokens. A shot's path
  // follows the same rule and so cannot contain these characters or blanks.
  static bool EndsPlainToken(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '[' ||
           c == ']' || c == '#' || c == '"';
  }

  // A quoted text must close on its own line, so that a lost quote is reported where it is.
  // Its characters are decoded where they stand: a long text costs no copy of itself.
  void ReadQuotedText() {
    // start stays on the opening quote for the messages. Since a text cannot cross a newline,
    // line_ is right for every failure below.
    const std::size_t start = pos_++;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        Fail(line_, Tr("unterminated quote {}", {text_.substr(start, pos_ - start)}));
      }
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c == '\\') {
        // A backslash that ends the line or the script has nothing to escape, so the text counts
        // as unterminated and the message shows the backslash too.
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n') {
          Fail(line_, Tr("unterminated quote {}", {text_.substr(start, pos_ + 1 - start)}));
        }
        const char escaped = text_[pos_ + 1];
        if (escaped != '"' && escaped != '\\') {
          std::size_t end = pos_ + 1;
          DecodeUtf8(text_, end);  // name the whole escaped character, even if it is not ASCII
          // Where decoding did not advance, one raw byte is taken, so the message still shows
          // something after the backslash.
          if (end == pos_ + 1) ++end;
          Fail(line_, Tr("bad escape {} in {}",
                         {Quote(text_.substr(pos_, end - pos_)), QuotedTokenFrom(start)}));
        }
        AddTyped(static_cast<unsigned char>(escaped));
        pos_ += 2;
        continue;
      }
      const std::size_t char_start = pos_;
      // Decoding moves pos_ past the character, which both advances the loop and marks the end of
      // the piece quoted below.
      const auto cp = DecodeUtf8(text_, pos_);
      if (!cp) Fail(line_, Tr("malformed UTF-8 in {}", {QuotedTokenFrom(start)}));
      const auto byte = Cp866FromCodePoint(*cp);
      if (!byte) {
        Fail(line_,
             Tr("the character {} in {} is outside code page 866",
                {Quote(text_.substr(char_start, pos_ - char_start)), QuotedTokenFrom(start)}));
      }
      AddTyped(*byte);
    }
  }

  // The rest of the line from a quote on, for messages about a text that went wrong.
  std::string_view QuotedTokenFrom(std::size_t start) const {
    // Stops just after the first unescaped closing quote, or at the line's end. From "a\"b" F1 it
    // takes "a\"b" whole, because the flag keeps the escaped quote from ending it.
    std::size_t end = start + 1;
    bool escaped = false;
    while (end < text_.size() && text_[end] != '\n') {
      const char c = text_[end++];
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        break;
      }
    }
    return text_.substr(start, end - start);
  }

  // Prefixes are matched in lower case, but values are cut from the token as written, so a shot's
  // path keeps its case. Read sends other starting characters elsewhere, so the token has at least
  // one byte.
  void ReadWord() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !EndsPlainToken(text_[pos_])) ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    const std::string lower = Lower(token);

    if (lower.starts_with("wait:")) {
      if (group_) Fail(line_, Tr("{} inside a group", {Quote(token)}));
      const auto ms = ParseDecimal(token.substr(5));
      if (!ms) Fail(line_, Tr("bad number {}", {Quote(token)}));
      // Waits written one after another add up.
      const std::uint64_t before = pending_wait_.value_or(0);
      // The comparison is made before adding, so a sum too large stays at the maximum instead of
      // wrapping to a short wait. wait:100 wait:50 gives 150.
      pending_wait_ = before > std::numeric_limits<std::uint64_t>::max() - *ms
                          ? std::numeric_limits<std::uint64_t>::max()
                          : before + *ms;
      return;
    }
    if (lower.starts_with("shot:")) {
      if (group_) Fail(line_, Tr("{} inside a group", {Quote(token)}));
      if (token.size() == 5) Fail(line_, Tr("{} needs a file name", {Quote(token)}));
      script_.items.AddShot(token.substr(5), pending_wait_);
      // A wait belongs to one item; left set, it would delay the next one as well.
      pending_wait_.reset();
      return;
    }
    if (lower.starts_with("0x")) {
      const auto word = ParseHexWord(token.substr(2));
      if (!word) Fail(line_, Tr("bad number {}", {Quote(token)}));
      AddKey(KeyCode(*word));
      return;
    }
    if (const auto named = ParseKeyName(token)) {
      const auto word = NamedKeyWord(*named);
      // The name is known here but gives no word, hence a message different from that for an
      // unknown name.
      if (!word) {
        Fail(line_, Tr("{} has no key word on the standard BIOS keyboard service", {Quote(token)}));
      }
      AddKey(*word);
      return;
    }
    Fail(line_, Tr("unknown key name {}", {Quote(token)}));
  }

  // Digits only: an empty string, a sign or a value over 64 bits gives none.
  static std::optional<std::uint64_t> ParseDecimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto d = static_cast<std::uint64_t>(c - '0');
      // Tests that value * 10 + d still fits before computing it. With value at
      // 1844674407370955161, a next digit of 5 is accepted as exactly the maximum, while 6 is
      // refused.
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
      value = value * 10 + d;
    }
    return value;
  }

  // One to four digits, so the value cannot pass 0xFFFF; a fifth digit is refused rather than
  // dropped. "1f" goes 1, then 1 * 16 + 15 = 31.
  static std::optional<std::uint16_t> ParseHexWord(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    for (const char c : digits) {
      const auto u = static_cast<unsigned char>(c);
      if (!std::isxdigit(u)) return std::nullopt;
      const int d = std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
      value = static_cast<std::uint16_t>(value * 16 + d);
    }
    return value;
  }

  void OpenGroup(std::size_t line) {
    if (group_) Fail(line, Tr("nested group \"[\": groups cannot hold groups"));
    group_.emplace();
    // The wait moves to the group as a whole, so its keys carry none of their own.
    group_->wait_ms = pending_wait_;
    pending_wait_.reset();
    group_line_ = line;
  }

  void CloseGroup(std::size_t line) {
    if (!group_) Fail(line, Tr("\"]\" without an open group"));
    // An empty group types nothing; a wait written before it still waits for the next item.
    if (group_->keys.empty()) {
      // Nothing is overwritten here: OpenGroup cleared the pending wait and ReadWord refuses waits
      // inside a group. So wait:100 [] wait:50 F1 makes F1 wait 150.
      pending_wait_ = group_->wait_ms;
    } else {
      script_.items.AddGroup(group_->keys, group_->wait_ms);
    }
    group_.reset();
  }

  // Hands over the byte beside its word, so that outside a group the item can be stored as one
  // byte.
  void AddTyped(unsigned char cp866) { AddKey(KeyWordForCharacter(cp866), cp866); }

  void AddKey(KeyCode key, std::optional<unsigned char> typed = std::nullopt) {
    if (group_) {
      // Checked before the push, so a group may hold exactly kCapacity keys. The error points to
      // the line of the opening bracket.
      if (group_->keys.size() == KeyQueue::kCapacity) {
        Fail(group_line_,
             Tr("the group \"[\" holds more than {} keys, more than the type-ahead queue takes",
                {std::to_string(KeyQueue::kCapacity)}));
      }
      group_->keys.push_back(key);
      return;
    }
    script_.items.AddKey(key, typed, pending_wait_);
    pending_wait_.reset();
  }

  // A view, not a copy: the script's text must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  KeyScript script_;
  // The sum of the waits read since the last item, held until the next item or group takes it.
  std::optional<std::uint64_t> pending_wait_;
  // Has a value only between "[" and "]", and so also tells whether a group is open.
  std::optional<ScriptItem> group_;
  std::size_t group_line_ = 0;
};

}  // namespace

// ---- The compact items ----

void ScriptItems::StartEntry(EntryKind kind, std::optional<std::uint64_t> wait_ms) {
  // The wait goes in first and the offset is taken after it. With 10 bytes already in data_, a
  // timed entry has its wait at 10 to 17 and offset 18. The count starts at 0 for the caller to
  // set.
  if (wait_ms) {
    char bytes[sizeof(std::uint64_t)];
    std::memcpy(bytes, &*wait_ms, sizeof bytes);
    data_.append(bytes, sizeof bytes);
  }
  Entry entry{};
  entry.offset = static_cast<std::uint32_t>(data_.size());
  entry.count = 0;
  entry.kind = static_cast<std::uint32_t>(kind);
  entry.timed = wait_ms ? 1 : 0;
  entries_.push_back(entry);
}

// Low byte first, whatever the machine's own order: 0x3B00 is stored as 00 3B. WordAt must mirror
// this.
void ScriptItems::AppendWord(KeyCode key) {
  data_ += static_cast<char>(key.word & 0xFF);
  data_ += static_cast<char>(key.word >> 8);
}

KeyCode ScriptItems::WordAt(std::size_t offset) const {
  // Without the unsigned casts, a byte of 0x80 or more could be sign-extended and spoil the other
  // half of the word.
  const auto low = static_cast<unsigned char>(data_[offset]);
  const auto high = static_cast<unsigned char>(data_[offset + 1]);
  return KeyCode(static_cast<std::uint16_t>(low | (high << 8)));
}

// Only the last entry can grow, since its bytes end where data_ ends. It may be a timed one:
// wait:100 "abc" becomes one entry of three characters, of which only the first waits.
void ScriptItems::AddKey(KeyCode key, std::optional<unsigned char> typed,
                         std::optional<std::uint64_t> wait_ms) {
  const EntryKind kind = typed ? EntryKind::kText : EntryKind::kWords;
  // Keys without a wait arrive one by one as the program asks: one run holds them all.
  const bool extends = !wait_ms && !entries_.empty() &&
                       entries_.back().kind == static_cast<std::uint32_t>(kind) &&
                       entries_.back().count < kMaxRun;
  if (!extends) StartEntry(kind, wait_ms);
  if (typed) {
    data_ += static_cast<char>(*typed);
  } else {
    AppendWord(key);
  }
  ++entries_.back().count;
  ++count_;
}

// The count holds the number of words, yet the group adds a single item to count_.
void ScriptItems::AddGroup(const std::vector<KeyCode>& keys, std::optional<std::uint64_t> wait_ms) {
  StartEntry(EntryKind::kGroup, wait_ms);
  for (const KeyCode key : keys) AppendWord(key);
  entries_.back().count = static_cast<std::uint32_t>(keys.size());
  ++count_;
}

void ScriptItems::AddShot(std::string_view path, std::optional<std::uint64_t> wait_ms) {
  StartEntry(EntryKind::kShot, wait_ms);
  data_.append(path);
  entries_.back().count = static_cast<std::uint32_t>(path.size());
  ++count_;
}

// Must agree with how count_ grows: a run yields an item per key, a group or a shot just one.
std::size_t ScriptItems::ItemsIn(const Entry& entry) const {
  const auto kind = static_cast<EntryKind>(entry.kind);
  return kind == EntryKind::kText || kind == EntryKind::kWords ? entry.count : 1;
}

ScriptItem ScriptItems::Build(const Entry& entry, std::size_t within) const {
  ScriptItem item;
  // Only the first item of a run carries the wait; the later ones joined it without any.
  if (entry.timed && within == 0) {
    std::uint64_t wait = 0;
    std::memcpy(&wait, data_.data() + entry.offset - sizeof wait, sizeof wait);
    item.wait_ms = wait;
  }
  switch (static_cast<EntryKind>(entry.kind)) {
    case EntryKind::kText:
      // The word is worked out again from the stored byte, so this must use the same mapping as
      // the reader's AddTyped.
      item.keys.push_back(
          KeyWordForCharacter(static_cast<unsigned char>(data_[entry.offset + within])));
      break;
    case EntryKind::kWords:
      item.keys.push_back(WordAt(entry.offset + 2 * within));
      break;
    case EntryKind::kGroup:
      for (std::size_t i = 0; i < entry.count; ++i)
        item.keys.push_back(WordAt(entry.offset + 2 * i));
      break;
    case EntryKind::kShot:
      item.kind = ScriptItem::Kind::kShot;
      item.shot_path = data_.substr(entry.offset, entry.count);
      break;
  }
  return item;
}

// The index must be below size(), or the walk runs past the entries. With entries of 3, 1 and 2
// items, index 4 skips the first two and takes the third's first item. An index before the cursor
// restarts from the front. Even const lookups move the cursor, so threads must not share one
// object without locking.
ScriptItem ScriptItems::operator[](std::size_t index) const {
  if (index < cursor_first_item_) {
    cursor_entry_ = 0;
    cursor_first_item_ = 0;
  }
  while (index >= cursor_first_item_ + ItemsIn(entries_[cursor_entry_])) {
    cursor_first_item_ += ItemsIn(entries_[cursor_entry_]);
    ++cursor_entry_;
  }
  return Build(entries_[cursor_entry_], index - cursor_first_item_);
}

ScriptItem ScriptItems::at(std::size_t index) const {
  if (index >= count_) throw std::out_of_range("no such script item");
  return (*this)[index];
}

KeyScript ParseKeyScript(std::string_view utf8_script) {
  // Offsets into the items' bytes are 32 bits and a shot's name is at most 2^29 bytes; no script
  // that a person or a recorder writes comes near this bound, which keeps both safe.
  if (utf8_script.size() > kMaxScriptBytes) {
    throw KeyScriptError(
        Tr("the script is larger than {} MiB", {std::to_string(kMaxScriptBytes >> 20)}));
  }
  // The items own their bytes, so the result does not depend on the script's text after this
  // returns.
  return ScriptReader(utf8_script).Read();
}

namespace {

using TokenTable = std::unordered_map<std::uint16_t, std::string>;

// The first name that gives each word wins.
void AddName(TokenTable& table, const std::string& name) {
  // Names without a word are skipped, and try_emplace leaves an earlier name in place, so the
  // order of the calls decides which name is written.
  if (const auto key = KeyWordForName(name)) table.try_emplace(key->word, name);
}

TokenTable NamesAlone() {
  TokenTable table;
  for (const KeyName& key : KeysNamedAlone()) AddName(table, std::string(key.name));
  return table;
}

TokenTable NamesWithModifiers() {
  TokenTable table;
  // The modifier is the outer loop, so a word reachable in several ways gets its Shift- name
  // first, then Ctrl-, then Alt-.
  for (const std::string_view modifier : {"Shift-", "Ctrl-", "Alt-"}) {
    for (const KeyName& key : KeysNamedWithModifiers()) {
      AddName(table, std::string(modifier) + std::string(key.name));
    }
  }
  return table;
}

std::optional<std::string> Lookup(const TokenTable& table, KeyCode key) {
  const auto it = table.find(key.word);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<std::string> KeyScriptText(KeyCode key) {
  const unsigned char c = key.character();
  // The last test refuses a word that carries the same character but is not the one the reader
  // would produce; written as text, it would read back as a different key.
  if (c < 0x20 || c == 0x7F || KeyWordForCharacter(c) != key) return std::nullopt;
  const std::string utf8 = Cp866ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
  // These are the two characters the reader accepts after a backslash, and the two it would not
  // take literally.
  if (c == '"' || c == '\\') return "\\" + utf8;
  return utf8;
}

// The tables are built once, on the first call. Names with modifiers come after text, so a word
// that types a plain character is written as that character.
std::string KeyScriptToken(KeyCode key) {
  // Names come before a typed character, so that Space stays "Space".
  static const TokenTable names_alone = NamesAlone();
  static const TokenTable names_with_modifiers = NamesWithModifiers();
  if (auto name = Lookup(names_alone, key)) return *name;
  if (auto text = KeyScriptText(key)) return "\"" + *text + "\"";
  if (auto name = Lookup(names_with_modifiers, key)) return *name;
  // Room for "0x", four digits and the final NUL, 7 bytes in all. This form covers every remaining
  // word, and ParseHexWord reads it back unchanged.
  char raw[8];
  std::snprintf(raw, sizeof raw, "0x%04X", static_cast<unsigned>(key.word));
  return raw;
}

}  // namespace vellumar
