// The key-script reader: key names, typed texts, raw words, groups, waits and shots.
#include "shell/key_script.h"

#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/cp866.h"
#include "platform/key_queue.h"
#include "platform/output_file.h"
#include "shell/message_text.h"

namespace vellumar {

namespace {

constexpr std::size_t kMaxScriptBytes = std::size_t{256} << 20;

struct NamedKey {
  std::string_view name;
  std::uint16_t word;
};

constexpr std::array<NamedKey, 15> kNamedKeys = {{
    {"Enter", 0x1C0D},
    {"Esc", 0x011B},
    {"Space", 0x3920},
    {"Backspace", 0x0E08},
    {"Tab", 0x0F09},
    {"Left", 0x4B00},
    {"Right", 0x4D00},
    {"Up", 0x4800},
    {"Down", 0x5000},
    {"Home", 0x4700},
    {"End", 0x4F00},
    {"PgUp", 0x4900},
    {"PgDn", 0x5100},
    {"Ins", 0x5200},
    {"Del", 0x5300},
}};

// The first scan code of each bank of ten function keys: plain, Shift, Ctrl, Alt.
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanCtrlF1 = 0x5E;
constexpr std::uint8_t kScanAltF1 = 0x68;
constexpr std::uint8_t kScanAlt1 = 0x78;  // Alt-1 .. Alt-0 run 78h .. 81h

// Scan codes of the letter keys A..Z on a US keyboard.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Scan codes of the digit keys 0..9, and what Shift types on them on a US keyboard.
constexpr std::array<std::uint8_t, 10> kDigitScan = {0x0B, 0x02, 0x03, 0x04, 0x05,
                                                     0x06, 0x07, 0x08, 0x09, 0x0A};
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

// The other printable ASCII characters, each with the scan code of the US key that types it.
struct TypedBy {
  char character;
  std::uint8_t scan;
};
constexpr std::array<TypedBy, 33> kUsPunctuation = {{
    {' ', 0x39}, {'`', 0x29},  {'~', 0x29}, {'-', 0x0C}, {'_', 0x0C},  {'=', 0x0D}, {'+', 0x0D},
    {'[', 0x1A}, {'{', 0x1A},  {']', 0x1B}, {'}', 0x1B}, {'\\', 0x2B}, {'|', 0x2B}, {';', 0x27},
    {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {',', 0x33}, {'<', 0x33},  {'.', 0x34}, {'>', 0x34},
    {'/', 0x35}, {'?', 0x35},  {'!', 0x02}, {'@', 0x03}, {'#', 0x04},  {'$', 0x05}, {'%', 0x06},
    {'^', 0x07}, {'&', 0x08},  {'*', 0x09}, {'(', 0x0A}, {')', 0x0B},
}};

// Control characters typed by their own keys rather than by Ctrl with a letter.
constexpr std::array<TypedBy, 9> kControlKeys = {{
    {'\x00', 0x03},  // Ctrl-2
    {'\x08', 0x0E},  // Backspace
    {'\x09', 0x0F},  // Tab
    {'\x0D', 0x1C},  // Enter
    {'\x1B', 0x01},  // Esc
    {'\x1C', 0x2B},  // Ctrl-Backslash
    {'\x1D', 0x1B},  // Ctrl-]
    {'\x1E', 0x07},  // Ctrl-6
    {'\x1F', 0x0C},  // Ctrl-Minus
}};
constexpr std::uint8_t kScanCtrlBackspace = 0x0E;  // types 7Fh

// The Cyrillic letters of the standard Russian (ЙЦУКЕН) layout, in the order of their keys.
struct CyrillicKey {
  char32_t lower;
  char32_t upper;
  std::uint8_t scan;
};
constexpr std::array<CyrillicKey, 33> kRussianLayout = {{
    {U'й', U'Й', 0x10}, {U'ц', U'Ц', 0x11}, {U'у', U'У', 0x12}, {U'к', U'К', 0x13},
    {U'е', U'Е', 0x14}, {U'н', U'Н', 0x15}, {U'г', U'Г', 0x16}, {U'ш', U'Ш', 0x17},
    {U'щ', U'Щ', 0x18}, {U'з', U'З', 0x19}, {U'х', U'Х', 0x1A}, {U'ъ', U'Ъ', 0x1B},
    {U'ф', U'Ф', 0x1E}, {U'ы', U'Ы', 0x1F}, {U'в', U'В', 0x20}, {U'а', U'А', 0x21},
    {U'п', U'П', 0x22}, {U'р', U'Р', 0x23}, {U'о', U'О', 0x24}, {U'л', U'Л', 0x25},
    {U'д', U'Д', 0x26}, {U'ж', U'Ж', 0x27}, {U'э', U'Э', 0x28}, {U'я', U'Я', 0x2C},
    {U'ч', U'Ч', 0x2D}, {U'с', U'С', 0x2E}, {U'м', U'М', 0x2F}, {U'и', U'И', 0x30},
    {U'т', U'Т', 0x31}, {U'ь', U'Ь', 0x32}, {U'б', U'Б', 0x33}, {U'ю', U'Ю', 0x34},
    {U'ё', U'Ё', 0x29},
}};
constexpr char32_t kNumeroSign = U'№';
constexpr std::uint8_t kScanNumeroSign = 0x04;  // Shift-3 on the Russian layout

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return Lower(a) == Lower(b);
}

// "F1".."F10" as 1..10.
std::optional<int> FunctionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || (name[0] != 'F' && name[0] != 'f')) return std::nullopt;
  if (name == "F10" || name == "f10") return 10;
  if (name.size() == 2 && name[1] >= '1' && name[1] <= '9') return name[1] - '0';
  return std::nullopt;
}

KeyCode ScanOnly(int scan) {
  return KeyCode::FromParts(static_cast<std::uint8_t>(scan), 0);
}

enum class Modifier { kShift, kCtrl, kAlt };

// Splits "Shift-K", "Ctrl-K", "Alt-K" into the modifier and K.
std::optional<std::pair<Modifier, std::string_view>> SplitModifier(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, Modifier>, 3> kPrefixes = {{
      {"shift-", Modifier::kShift},
      {"ctrl-", Modifier::kCtrl},
      {"alt-", Modifier::kAlt},
  }};
  for (const auto& [prefix, modifier] : kPrefixes) {
    if (name.size() > prefix.size() && EqualsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
      return std::pair{modifier, name.substr(prefix.size())};
    }
  }
  return std::nullopt;
}

std::optional<KeyCode> CombinationWord(Modifier modifier, std::string_view key) {
  if (const auto f = FunctionKeyNumber(key)) {
    const int index = *f - 1;
    switch (modifier) {
      case Modifier::kShift:
        return ScanOnly(kScanShiftF1 + index);
      case Modifier::kCtrl:
        return ScanOnly(kScanCtrlF1 + index);
      case Modifier::kAlt:
        return ScanOnly(kScanAltF1 + index);
    }
  }
  if (key.size() != 1) return std::nullopt;
  const auto c = static_cast<unsigned char>(key[0]);
  if (std::isalpha(c)) {
    const int letter = std::toupper(c) - 'A';
    const std::uint8_t scan = kLetterScan[static_cast<std::size_t>(letter)];
    switch (modifier) {
      case Modifier::kShift:
        return KeyCode::FromParts(scan, static_cast<std::uint8_t>('A' + letter));
      case Modifier::kCtrl:
        return KeyCode::FromParts(scan, static_cast<std::uint8_t>(1 + letter));
      case Modifier::kAlt:
        return ScanOnly(scan);
    }
  }
  if (std::isdigit(c)) {
    const int digit = c - '0';
    const std::uint8_t scan = kDigitScan[static_cast<std::size_t>(digit)];
    switch (modifier) {
      case Modifier::kShift:
        return KeyCode::FromParts(
            scan, static_cast<std::uint8_t>(kShiftedDigits[static_cast<std::size_t>(digit)]));
      case Modifier::kCtrl:
        // The standard service has words for these two only; the other Ctrl-digits type nothing.
        if (digit == 2) return ScanOnly(scan);
        if (digit == 6) return KeyCode::FromParts(scan, 0x1E);
        return std::nullopt;
      case Modifier::kAlt:
        return ScanOnly(kScanAlt1 + (digit + 9) % 10);
    }
  }
  return std::nullopt;
}

// ---- The reader ----

class ScriptReader {
 public:
  explicit ScriptReader(std::string_view text) : text_(text) {}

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
    if (group_) Fail(group_line_, "unterminated group \"[\"");
    return std::move(script_);
  }

 private:
  // The message names the token as written, escaped: a NUL would cut it short and an ESC would
  // reach the terminal.
  [[noreturn]] static void Fail(std::size_t line, const std::string& what) {
    throw KeyScriptError("line " + std::to_string(line) + ": " + EscapedForMessage(what));
  }
  static std::string Quote(std::string_view token) { return "\"" + std::string(token) + "\""; }

  // Moves to the start of the next token; false at the end of the script.
  bool SkipSpaceAndComments() {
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

  static bool EndsPlainToken(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '[' ||
           c == ']' || c == '#' || c == '"';
  }

  // A quoted text must close on its own line, so that a lost quote is reported where it is.
  // Its characters are decoded where they stand: a long text costs no copy of itself.
  void ReadQuotedText() {
    const std::size_t start = pos_++;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        Fail(line_, "unterminated quote " + std::string(text_.substr(start, pos_ - start)));
      }
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c == '\\') {
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n') {
          Fail(line_, "unterminated quote " + std::string(text_.substr(start, pos_ + 1 - start)));
        }
        const char escaped = text_[pos_ + 1];
        if (escaped != '"' && escaped != '\\') {
          std::size_t end = pos_ + 1;
          DecodeUtf8(text_, end);  // name the whole escaped character, even if it is not ASCII
          if (end == pos_ + 1) ++end;
          Fail(line_, "bad escape " + Quote(text_.substr(pos_, end - pos_)) + " in " +
                          std::string(QuotedTokenFrom(start)));
        }
        AddTyped(static_cast<unsigned char>(escaped));
        pos_ += 2;
        continue;
      }
      const std::size_t char_start = pos_;
      const auto cp = DecodeUtf8(text_, pos_);
      if (!cp) Fail(line_, "malformed UTF-8 in " + std::string(QuotedTokenFrom(start)));
      const auto byte = Cp866FromCodePoint(*cp);
      if (!byte) {
        Fail(line_, "the character " + Quote(text_.substr(char_start, pos_ - char_start)) + " in " +
                        std::string(QuotedTokenFrom(start)) + " is outside code page 866");
      }
      AddTyped(*byte);
    }
  }

  // The rest of the line from a quote on, for messages about a text that went wrong.
  std::string_view QuotedTokenFrom(std::size_t start) const {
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

  void ReadWord() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !EndsPlainToken(text_[pos_])) ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    const std::string lower = Lower(token);

    if (lower.starts_with("wait:")) {
      if (group_) Fail(line_, Quote(token) + " inside a group");
      const auto ms = ParseDecimal(token.substr(5));
      if (!ms) Fail(line_, "bad number " + Quote(token));
      // Waits written one after another add up.
      const std::uint64_t before = pending_wait_.value_or(0);
      pending_wait_ = before > std::numeric_limits<std::uint64_t>::max() - *ms
                          ? std::numeric_limits<std::uint64_t>::max()
                          : before + *ms;
      return;
    }
    if (lower.starts_with("shot:")) {
      if (group_) Fail(line_, Quote(token) + " inside a group");
      if (token.size() == 5) Fail(line_, Quote(token) + " needs a file name");
      script_.items.AddShot(token.substr(5), pending_wait_);
      pending_wait_.reset();
      return;
    }
    if (lower.starts_with("0x")) {
      const auto word = ParseHexWord(token.substr(2));
      if (!word) Fail(line_, "bad number " + Quote(token));
      AddKey(KeyCode(*word));
      return;
    }
    if (const auto word = KeyWordForName(token)) {
      AddKey(*word);
      return;
    }
    if (const auto split = SplitModifier(token);
        split && split->first == Modifier::kCtrl && split->second.size() == 1 &&
        std::isdigit(static_cast<unsigned char>(split->second[0]))) {
      Fail(line_, Quote(token) + " has no key word on the standard BIOS keyboard service");
    }
    Fail(line_, "unknown key name " + Quote(token));
  }

  static std::optional<std::uint64_t> ParseDecimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto d = static_cast<std::uint64_t>(c - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
      value = value * 10 + d;
    }
    return value;
  }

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
    if (group_) Fail(line, "nested group \"[\": groups cannot hold groups");
    group_.emplace();
    group_->wait_ms = pending_wait_;
    pending_wait_.reset();
    group_line_ = line;
  }

  void CloseGroup(std::size_t line) {
    if (!group_) Fail(line, "\"]\" without an open group");
    // An empty group types nothing; a wait written before it still waits for the next item.
    if (group_->keys.empty()) {
      pending_wait_ = group_->wait_ms;
    } else {
      script_.items.AddGroup(group_->keys, group_->wait_ms);
    }
    group_.reset();
  }

  void AddTyped(unsigned char cp866) { AddKey(KeyWordForCharacter(cp866), cp866); }

  void AddKey(KeyCode key, std::optional<unsigned char> typed = std::nullopt) {
    if (group_) {
      if (group_->keys.size() == KeyQueue::kCapacity) {
        Fail(group_line_, "the group \"[\" holds more than " + std::to_string(KeyQueue::kCapacity) +
                              " keys, more than the type-ahead queue takes");
      }
      group_->keys.push_back(key);
      return;
    }
    script_.items.AddKey(key, typed, pending_wait_);
    pending_wait_.reset();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  KeyScript script_;
  std::optional<std::uint64_t> pending_wait_;
  std::optional<ScriptItem> group_;
  std::size_t group_line_ = 0;
};

}  // namespace

// ---- The compact items ----

void ScriptItems::StartEntry(EntryKind kind, std::optional<std::uint64_t> wait_ms) {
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

void ScriptItems::AppendWord(KeyCode key) {
  data_ += static_cast<char>(key.word & 0xFF);
  data_ += static_cast<char>(key.word >> 8);
}

KeyCode ScriptItems::WordAt(std::size_t offset) const {
  const auto low = static_cast<unsigned char>(data_[offset]);
  const auto high = static_cast<unsigned char>(data_[offset + 1]);
  return KeyCode(static_cast<std::uint16_t>(low | (high << 8)));
}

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

std::size_t ScriptItems::ItemsIn(const Entry& entry) const {
  const auto kind = static_cast<EntryKind>(entry.kind);
  return kind == EntryKind::kText || kind == EntryKind::kWords ? entry.count : 1;
}

ScriptItem ScriptItems::Build(const Entry& entry, std::size_t within) const {
  ScriptItem item;
  if (entry.timed && within == 0) {
    std::uint64_t wait = 0;
    std::memcpy(&wait, data_.data() + entry.offset - sizeof wait, sizeof wait);
    item.wait_ms = wait;
  }
  switch (static_cast<EntryKind>(entry.kind)) {
    case EntryKind::kText:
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
    throw KeyScriptError("the script is larger than " + std::to_string(kMaxScriptBytes >> 20) +
                         " MiB");
  }
  return ScriptReader(utf8_script).Read();
}

std::optional<KeyCode> KeyWordForName(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (EqualsIgnoringCase(key.name, name)) return KeyCode(key.word);
  }
  if (const auto f = FunctionKeyNumber(name)) return ScanOnly(kScanF1 + *f - 1);
  if (const auto split = SplitModifier(name)) return CombinationWord(split->first, split->second);
  return std::nullopt;
}

KeyCode KeyWordForCharacter(unsigned char cp866) {
  if (cp866 < 0x80) {
    const char c = static_cast<char>(cp866);
    if (std::isalpha(cp866)) {
      return KeyCode::FromParts(kLetterScan[static_cast<std::size_t>(std::toupper(cp866) - 'A')],
                                cp866);
    }
    if (std::isdigit(cp866)) {
      return KeyCode::FromParts(kDigitScan[static_cast<std::size_t>(cp866 - '0')], cp866);
    }
    for (const TypedBy& key : kUsPunctuation) {
      if (key.character == c) return KeyCode::FromParts(key.scan, cp866);
    }
    for (const TypedBy& key : kControlKeys) {
      if (key.character == c) return KeyCode::FromParts(key.scan, cp866);
    }
    // The remaining control characters are Ctrl with a letter.
    if (cp866 >= 0x01 && cp866 <= 0x1A) return KeyCode::FromParts(kLetterScan[cp866 - 1], cp866);
    if (cp866 == 0x7F) return KeyCode::FromParts(kScanCtrlBackspace, cp866);
    return KeyCode::FromParts(0, cp866);
  }
  const char32_t cp = CodePointFromCp866(cp866);
  for (const CyrillicKey& key : kRussianLayout) {
    if (key.lower == cp || key.upper == cp) return KeyCode::FromParts(key.scan, cp866);
  }
  if (cp == kNumeroSign) return KeyCode::FromParts(kScanNumeroSign, cp866);
  return KeyCode::FromParts(0, cp866);
}

}  // namespace vellumar
