// The key recorder: key words back to key-script tokens, with the waits between them.
#include "hosts/sdl/key_recorder.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "platform/cp866.h"
#include "shell/key_script.h"

namespace vellumar {

namespace {

// Names tried before a typed character, so that Space stays "Space".
constexpr std::array<std::string_view, 15> kPlainNames = {
    "Enter", "Esc",  "Space", "Backspace", "Tab",  "Left", "Right", "Up",
    "Down",  "Home", "End",   "PgUp",      "PgDn", "Ins",  "Del",
};
constexpr std::array<std::string_view, 3> kModifiers = {"Shift-", "Ctrl-", "Alt-"};

using NameTable = std::unordered_map<std::uint16_t, std::string>;

// The first name that gives each word wins; the names come from the key-script reader itself,
// so a name is used only where it reads back as the same word.
void AddName(NameTable& table, const std::string& name) {
  if (const auto key = KeyWordForName(name)) table.try_emplace(key->word, name);
}

NameTable BuildPlainNames() {
  NameTable table;
  for (const std::string_view name : kPlainNames) AddName(table, std::string(name));
  for (int f = 1; f <= 10; ++f) AddName(table, "F" + std::to_string(f));
  return table;
}

NameTable BuildCombinationNames() {
  NameTable table;
  for (const std::string_view modifier : kModifiers) {
    for (int f = 1; f <= 10; ++f) AddName(table, std::string(modifier) + "F" + std::to_string(f));
    for (char c = 'A'; c <= 'Z'; ++c) AddName(table, std::string(modifier) + c);
    for (char c = '0'; c <= '9'; ++c) AddName(table, std::string(modifier) + c);
  }
  return table;
}

std::optional<std::string> Lookup(const NameTable& table, KeyCode key) {
  const auto it = table.find(key.word);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> TextFor(KeyCode key) {
  const unsigned char c = key.character();
  if (c < 0x20 || c == 0x7F || KeyWordForCharacter(c) != key) return std::nullopt;
  const std::string utf8 = Cp866ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
  if (c == '"' || c == '\\') return "\"\\" + utf8 + "\"";
  return "\"" + utf8 + "\"";
}

}  // namespace

std::string KeyScriptToken(KeyCode key) {
  static const NameTable plain_names = BuildPlainNames();
  static const NameTable combination_names = BuildCombinationNames();
  if (auto name = Lookup(plain_names, key)) return *name;
  if (auto text = TextFor(key)) return *text;
  if (auto combination = Lookup(combination_names, key)) return *combination;
  char raw[8];
  std::snprintf(raw, sizeof raw, "0x%04X", static_cast<unsigned>(key.word));
  return raw;
}

KeyRecorder::KeyRecorder(std::ostream& out, std::uint32_t seed) : out_(out) {
  out_ << "# seed " << seed << "\n"
       << "# Keys of a window session; replay: vellumar --headless --seed " << seed
       << " --keys-file FILE\n"
       << std::flush;
}

void KeyRecorder::KeyArrived(KeyCode key, std::uint64_t now_ms) {
  // A key that arrives while the one before it still waits is due as soon as that one is read.
  const bool previous_read = consumed_ == arrived_;
  const std::uint64_t wait_ms =
      previous_read && now_ms > last_consumed_ms_ ? now_ms - last_consumed_ms_ : 0;
  ++arrived_;
  out_ << "wait:" << wait_ms << ' ' << KeyScriptToken(key) << '\n' << std::flush;
}

void KeyRecorder::KeyConsumed(std::uint64_t now_ms) {
  if (consumed_ == arrived_) return;
  ++consumed_;
  last_consumed_ms_ = now_ms;
}

void KeyRecorder::Finish(const std::string& how) {
  out_ << "# " << how << '\n' << std::flush;
}

}  // namespace vellumar
