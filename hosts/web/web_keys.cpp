// The page's keys: the words of the browser's key events, the program's own keys among them and
// the key-script tokens of words, exported for the page's script (key_translation.js).
#include <emscripten.h>

#include <array>
#include <optional>
#include <string>

#include "input/key_table.h"
#include "platform/cp866.h"
#include "shell/key_script.h"
#include "shell/pc_keyboard.h"

namespace vellumar {

namespace {

// What the page passes for a key, as key_translation.js makes it: its place (the scan code of
// its key, kOnKeypad for the numeric pad's own keys; 0 for a key the standard keyboard lacks,
// kWithoutKey for a character that came with no key at all), the modifiers and the state of the
// event, and the character the layout gives for it (0 for none).
constexpr int kOnKeypad = 0x100;
constexpr int kWithoutKey = 0x200;
constexpr int kScanCodeBits = 0xFF;
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
constexpr int kAltGraph = 8;
constexpr int kRepeat = 16;
// What the page reads as no word.
constexpr int kNoWord = -1;

// The words the program compares at its waits: the browser keeps its own action for the rest.
constexpr std::array kProgramKeys = {kKeyEnter, kKeyEsc, kKeySpace, kKeyBackspace, kKeyLeft,
                                     kKeyRight, kKeyF1,  kKeyF2,    kKeyF3,        kKeyF4,
                                     kKeyF5,    kKeyF10, kKeyCtrlQ, kKeyAltX};

struct PageKey {
  std::optional<PcKey> key;
  bool on_keypad = false;
  bool without_key = false;
  KeyModifiers held;
  bool alt_graph = false;
  bool repeat = false;
  std::optional<char32_t> character;
};

PageKey FromPage(int place, int state, int character) {
  PageKey key;
  key.without_key = place == kWithoutKey;
  if (!key.without_key && (place & kScanCodeBits) != 0) {
    key.key = static_cast<PcKey>(place & kScanCodeBits);
    key.on_keypad = (place & kOnKeypad) != 0;
  }
  key.held = {
      .shift = (state & kShift) != 0, .ctrl = (state & kCtrl) != 0, .alt = (state & kAlt) != 0};
  key.alt_graph = (state & kAltGraph) != 0;
  key.repeat = (state & kRepeat) != 0;
  if (character > 0) key.character = static_cast<char32_t>(character);
  return key;
}

int ToPage(std::optional<KeyCode> word) {
  return word ? word->word : kNoWord;
}

std::optional<KeyCode> WordOf(const PageKey& page) {
  KeyModifiers held = page.held;
  // AltGr typing a character is neither Ctrl nor Alt for the program.
  if (page.alt_graph && page.character) held.ctrl = held.alt = false;
  if (page.without_key) {
    if (!page.character || held.ctrl || held.alt) return std::nullopt;
    return WordWithoutKey(*page.character);
  }
  if (!page.key) return std::nullopt;
  return KeyWord(*page.key, held, page.character);
}

bool IsProgramKey(KeyCode key) {
  for (const KeyCode program_key : kProgramKeys) {
    if (key == program_key) return true;
  }
  return false;
}

// The last token handed out: the page copies it at once.
std::string& TokenBuffer() {
  static std::string buffer;
  return buffer;
}

}  // namespace

}  // namespace vellumar

using vellumar::AltCodeEntry;

extern "C" {

// A translator of the page's key events, with its memory of an Alt code being typed.
EMSCRIPTEN_KEEPALIVE AltCodeEntry* vellumar_keys_new() {
  return new AltCodeEntry();
}

// The word of a keydown, or -1; a digit of an Alt code gives none.
EMSCRIPTEN_KEEPALIVE int vellumar_keys_down(AltCodeEntry* alt_code, int place, int state,
                                            int character) {
  const vellumar::PageKey key = vellumar::FromPage(place, state, character);
  const bool alt_alone = key.held.alt && !key.held.ctrl && !key.alt_graph;
  if (alt_code->KeyDown(key.key, key.on_keypad, alt_alone, key.repeat)) return vellumar::kNoWord;
  return vellumar::ToPage(vellumar::WordOf(key));
}

// The word of a keyup: the character of an Alt code when Alt is let go, else -1.
EMSCRIPTEN_KEEPALIVE int vellumar_keys_up(AltCodeEntry* alt_code, int place) {
  return vellumar::ToPage(alt_code->KeyUp(vellumar::FromPage(place, 0, 0).key));
}

// The word of a key with no memory of what came before it, or -1.
EMSCRIPTEN_KEEPALIVE int vellumar_key_word(int place, int state, int character) {
  return vellumar::ToPage(vellumar::WordOf(vellumar::FromPage(place, state, character)));
}

// The word of a character typed into the page's text field, as a key script's text types it,
// or -1 for one that code page 866 lacks. A control character (pasted) is entered by its code,
// so that it does not act as Backspace or Esc.
EMSCRIPTEN_KEEPALIVE int vellumar_key_typed(int character) {
  const auto byte = vellumar::Cp866FromCodePoint(static_cast<char32_t>(character));
  if (character < 0 || !byte) return vellumar::kNoWord;
  if (*byte < 0x20 || *byte == 0x7F) return vellumar::WordWithoutKey(*byte).word;
  return vellumar::KeyWordForCharacter(*byte).word;
}

// Whether the browser's own action of a key must not fire while the program runs: for the words
// the program compares, and for the characters its text input takes (without Ctrl or Alt).
// Everything else stays the browser's (F11, F12, Ctrl-L, Alt-D, Tab ...): which of the program's
// waits takes a key is settled only when it reads it, possibly long after the event.
EMSCRIPTEN_KEEPALIVE int vellumar_key_prevents_default(int word, int state) {
  if (word < 0) return 0;
  const vellumar::KeyCode key(static_cast<std::uint16_t>(word));
  if (vellumar::IsProgramKey(key)) return 1;
  const bool ctrl_or_alt = (state & (vellumar::kCtrl | vellumar::kAlt)) != 0;
  if (ctrl_or_alt && (state & vellumar::kAltGraph) == 0) return 0;
  return key.character() >= 0x20 && key.character() != 0x7F ? 1 : 0;
}

// Whether a word ends the program at any of its waits.
EMSCRIPTEN_KEEPALIVE int vellumar_key_quits(int word) {
  return word >= 0 && vellumar::IsQuitKey(vellumar::KeyCode(static_cast<std::uint16_t>(word)));
}

// The key-script token that reads back as the word.
EMSCRIPTEN_KEEPALIVE const char* vellumar_key_script_token(int word) {
  std::string& buffer = vellumar::TokenBuffer();
  buffer = vellumar::KeyScriptToken(vellumar::KeyCode(static_cast<std::uint16_t>(word)));
  return buffer.c_str();
}

// The word as a character of a key script's quoted text, or "" when it is not a typed one.
EMSCRIPTEN_KEEPALIVE const char* vellumar_key_script_text(int word) {
  std::string& buffer = vellumar::TokenBuffer();
  buffer =
      vellumar::KeyScriptText(vellumar::KeyCode(static_cast<std::uint16_t>(word))).value_or("");
  return buffer.c_str();
}

}  // extern "C"
