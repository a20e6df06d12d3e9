// The key table of the standard PC keyboard and the pairing of key-downs with their text.
#include "hosts/sdl/key_translation.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/cp866.h"

namespace vellumar {

namespace {

// One key of the standard keyboard. `plain` and `shifted` are the words when no text arrives with
// the key (a key that types text gives its scan code and that character instead); `ctrl` and
// `alt` are the words with those held. A word of 0 means the BIOS gives nothing.
struct PcKey {
  SDL_Scancode sdl;
  std::uint8_t scan;
  std::uint16_t plain;
  std::uint16_t shifted;
  std::uint16_t ctrl;
  std::uint16_t alt;
  bool letter = false;
};

constexpr std::uint16_t Scan(std::uint8_t scan) {
  return static_cast<std::uint16_t>(scan << 8);
}

// A letter key: its character comes from the layout; Ctrl gives the control character of the
// letter, Alt the scan code alone.
constexpr PcKey Letter(SDL_Scancode sdl, std::uint8_t scan, char us_letter) {
  return {sdl,        scan, 0, 0, static_cast<std::uint16_t>(Scan(scan) | (us_letter & 0x1F)),
          Scan(scan), true};
}

// A key that types a character in every layout, with what Ctrl and Alt give on it.
constexpr PcKey Typing(SDL_Scancode sdl, std::uint8_t scan, std::uint16_t ctrl = 0,
                       std::uint16_t alt = 0) {
  return {sdl, scan, 0, 0, ctrl, alt};
}

// A key with fixed words and no character of its own.
constexpr PcKey Fixed(SDL_Scancode sdl, std::uint8_t scan, std::uint16_t plain,
                      std::uint16_t shifted, std::uint16_t ctrl, std::uint16_t alt) {
  return {sdl, scan, plain, shifted, ctrl, alt};
}

// A cursor key: the grey keys and the keypad give the same words in the standard service; with
// Num Lock on, the keypad's digits come as text.
constexpr PcKey Cursor(SDL_Scancode sdl, std::uint8_t scan, std::uint16_t ctrl) {
  return {sdl, scan, Scan(scan), Scan(scan), ctrl, 0};
}

constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanCtrlF1 = 0x5E;
constexpr std::uint8_t kScanAltF1 = 0x68;

constexpr PcKey FunctionKey(SDL_Scancode sdl, int index) {
  return {sdl,
          static_cast<std::uint8_t>(kScanF1 + index),
          Scan(static_cast<std::uint8_t>(kScanF1 + index)),
          Scan(static_cast<std::uint8_t>(kScanShiftF1 + index)),
          Scan(static_cast<std::uint8_t>(kScanCtrlF1 + index)),
          Scan(static_cast<std::uint8_t>(kScanAltF1 + index))};
}

constexpr std::array kPcKeys = {
    Fixed(SDL_SCANCODE_ESCAPE, 0x01, 0x011B, 0x011B, 0x011B, 0),
    Typing(SDL_SCANCODE_1, 0x02, 0, 0x7800),
    Typing(SDL_SCANCODE_2, 0x03, 0x0300, 0x7900),
    Typing(SDL_SCANCODE_3, 0x04, 0, 0x7A00),
    Typing(SDL_SCANCODE_4, 0x05, 0, 0x7B00),
    Typing(SDL_SCANCODE_5, 0x06, 0, 0x7C00),
    Typing(SDL_SCANCODE_6, 0x07, 0x071E, 0x7D00),
    Typing(SDL_SCANCODE_7, 0x08, 0, 0x7E00),
    Typing(SDL_SCANCODE_8, 0x09, 0, 0x7F00),
    Typing(SDL_SCANCODE_9, 0x0A, 0, 0x8000),
    Typing(SDL_SCANCODE_0, 0x0B, 0, 0x8100),
    Typing(SDL_SCANCODE_MINUS, 0x0C, 0x0C1F, 0x8200),
    Typing(SDL_SCANCODE_EQUALS, 0x0D, 0, 0x8300),
    Fixed(SDL_SCANCODE_BACKSPACE, 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0),
    Fixed(SDL_SCANCODE_TAB, 0x0F, 0x0F09, 0x0F00, 0, 0),
    Letter(SDL_SCANCODE_Q, 0x10, 'Q'),
    Letter(SDL_SCANCODE_W, 0x11, 'W'),
    Letter(SDL_SCANCODE_E, 0x12, 'E'),
    Letter(SDL_SCANCODE_R, 0x13, 'R'),
    Letter(SDL_SCANCODE_T, 0x14, 'T'),
    Letter(SDL_SCANCODE_Y, 0x15, 'Y'),
    Letter(SDL_SCANCODE_U, 0x16, 'U'),
    Letter(SDL_SCANCODE_I, 0x17, 'I'),
    Letter(SDL_SCANCODE_O, 0x18, 'O'),
    Letter(SDL_SCANCODE_P, 0x19, 'P'),
    Typing(SDL_SCANCODE_LEFTBRACKET, 0x1A, 0x1A1B),
    Typing(SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0x1B1D),
    Fixed(SDL_SCANCODE_RETURN, 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0),
    Letter(SDL_SCANCODE_A, 0x1E, 'A'),
    Letter(SDL_SCANCODE_S, 0x1F, 'S'),
    Letter(SDL_SCANCODE_D, 0x20, 'D'),
    Letter(SDL_SCANCODE_F, 0x21, 'F'),
    Letter(SDL_SCANCODE_G, 0x22, 'G'),
    Letter(SDL_SCANCODE_H, 0x23, 'H'),
    Letter(SDL_SCANCODE_J, 0x24, 'J'),
    Letter(SDL_SCANCODE_K, 0x25, 'K'),
    Letter(SDL_SCANCODE_L, 0x26, 'L'),
    Typing(SDL_SCANCODE_SEMICOLON, 0x27),
    Typing(SDL_SCANCODE_APOSTROPHE, 0x28),
    Typing(SDL_SCANCODE_GRAVE, 0x29),
    Typing(SDL_SCANCODE_BACKSLASH, 0x2B, 0x2B1C),
    Typing(SDL_SCANCODE_NONUSHASH, 0x2B, 0x2B1C),
    Letter(SDL_SCANCODE_Z, 0x2C, 'Z'),
    Letter(SDL_SCANCODE_X, 0x2D, 'X'),
    Letter(SDL_SCANCODE_C, 0x2E, 'C'),
    Letter(SDL_SCANCODE_V, 0x2F, 'V'),
    Letter(SDL_SCANCODE_B, 0x30, 'B'),
    Letter(SDL_SCANCODE_N, 0x31, 'N'),
    Letter(SDL_SCANCODE_M, 0x32, 'M'),
    Typing(SDL_SCANCODE_COMMA, 0x33),
    Typing(SDL_SCANCODE_PERIOD, 0x34),
    Typing(SDL_SCANCODE_SLASH, 0x35),
    Typing(SDL_SCANCODE_KP_DIVIDE, 0x35),
    Fixed(SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x372A, 0x372A, 0x7200, 0),
    Fixed(SDL_SCANCODE_SPACE, 0x39, 0x3920, 0x3920, 0x3920, 0x3920),
    FunctionKey(SDL_SCANCODE_F1, 0),
    FunctionKey(SDL_SCANCODE_F2, 1),
    FunctionKey(SDL_SCANCODE_F3, 2),
    FunctionKey(SDL_SCANCODE_F4, 3),
    FunctionKey(SDL_SCANCODE_F5, 4),
    FunctionKey(SDL_SCANCODE_F6, 5),
    FunctionKey(SDL_SCANCODE_F7, 6),
    FunctionKey(SDL_SCANCODE_F8, 7),
    FunctionKey(SDL_SCANCODE_F9, 8),
    FunctionKey(SDL_SCANCODE_F10, 9),
    Cursor(SDL_SCANCODE_HOME, 0x47, 0x7700),
    Cursor(SDL_SCANCODE_KP_7, 0x47, 0x7700),
    Cursor(SDL_SCANCODE_UP, 0x48, 0),
    Cursor(SDL_SCANCODE_KP_8, 0x48, 0),
    Cursor(SDL_SCANCODE_PAGEUP, 0x49, 0x8400),
    Cursor(SDL_SCANCODE_KP_9, 0x49, 0x8400),
    Fixed(SDL_SCANCODE_KP_MINUS, 0x4A, 0x4A2D, 0x4A2D, 0, 0),
    Cursor(SDL_SCANCODE_LEFT, 0x4B, 0x7300),
    Cursor(SDL_SCANCODE_KP_4, 0x4B, 0x7300),
    Typing(SDL_SCANCODE_KP_5, 0x4C),
    Cursor(SDL_SCANCODE_RIGHT, 0x4D, 0x7400),
    Cursor(SDL_SCANCODE_KP_6, 0x4D, 0x7400),
    Fixed(SDL_SCANCODE_KP_PLUS, 0x4E, 0x4E2B, 0x4E2B, 0, 0),
    Cursor(SDL_SCANCODE_END, 0x4F, 0x7500),
    Cursor(SDL_SCANCODE_KP_1, 0x4F, 0x7500),
    Cursor(SDL_SCANCODE_DOWN, 0x50, 0),
    Cursor(SDL_SCANCODE_KP_2, 0x50, 0),
    Cursor(SDL_SCANCODE_PAGEDOWN, 0x51, 0x7600),
    Cursor(SDL_SCANCODE_KP_3, 0x51, 0x7600),
    Cursor(SDL_SCANCODE_INSERT, 0x52, 0),
    Cursor(SDL_SCANCODE_KP_0, 0x52, 0),
    Cursor(SDL_SCANCODE_DELETE, 0x53, 0),
    Cursor(SDL_SCANCODE_KP_PERIOD, 0x53, 0),
    Fixed(SDL_SCANCODE_KP_ENTER, 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0),
    // The extra key of European keyboards, between the left Shift and Z.
    Typing(SDL_SCANCODE_NONUSBACKSLASH, 0x56),
};

const PcKey* FindPcKey(SDL_Scancode scancode) {
  for (const PcKey& key : kPcKeys) {
    if (key.sdl == scancode) return &key;
  }
  return nullptr;
}

// The digit a keypad key stands for in an Alt code, if it is one of the ten.
std::optional<std::uint8_t> KeypadDigit(SDL_Scancode scancode) {
  constexpr std::array<SDL_Scancode, 10> kKeypadDigits = {
      SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
      SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
  };
  for (std::size_t digit = 0; digit < kKeypadDigits.size(); ++digit) {
    if (kKeypadDigits[digit] == scancode) return static_cast<std::uint8_t>(digit);
  }
  return std::nullopt;
}

bool IsAltKey(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}

// The byte of a typed character: 0 for one that code page 866 does not have.
std::uint8_t TypedByte(char32_t typed) {
  return Cp866FromCodePoint(typed).value_or(0);
}

bool IsLatinLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

char32_t LowerLatin(char32_t c) {
  return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

// The right Alt types a character of its own on layouts that have AltGr (the French "@" on
// AltGr-0); on others it is an Alt key, and the text the system still sends is the key's plain
// character.
bool TypedWithAltGr(const SDL_Keysym& key, std::optional<char32_t> typed) {
  if ((key.mod & KMOD_MODE) != 0 && typed) return true;
  if ((key.mod & KMOD_RALT) == 0 || (key.mod & KMOD_LALT) != 0 || !typed) return false;
  return LowerLatin(*typed) != static_cast<char32_t>(key.sym);
}

}  // namespace

std::optional<KeyCode> TranslateKeyDown(const SDL_Keysym& key, std::optional<char32_t> typed) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  // Ctrl-Break: the BIOS queues the word 0, which reads as an empty queue to the peek service.
  if (ctrl && key.scancode == SDL_SCANCODE_PAUSE) return KeyCode(0);

  const PcKey* pc = FindPcKey(key.scancode);
  if (pc == nullptr) return std::nullopt;
  const auto word = [](std::uint16_t w) -> std::optional<KeyCode> {
    if (w == 0) return std::nullopt;
    return KeyCode(w);
  };

  if (TypedWithAltGr(key, typed)) return KeyCode::FromParts(pc->scan, TypedByte(*typed));
  if ((key.mod & KMOD_ALT) != 0) return word(pc->alt);
  if (ctrl) {
    // The control character follows the layout's letter where the layout has Latin letters
    // (Ctrl with the key labelled A on a French keyboard is Ctrl-A), else the US letter.
    const auto sym = static_cast<char32_t>(key.sym);
    if (pc->letter && IsLatinLetter(sym)) {
      return KeyCode::FromParts(pc->scan, static_cast<std::uint8_t>(LowerLatin(sym) & 0x1F));
    }
    return word(pc->ctrl);
  }
  if (typed) return KeyCode::FromParts(pc->scan, TypedByte(*typed));
  return word((key.mod & KMOD_SHIFT) != 0 ? pc->shifted : pc->plain);
}

void KeyTranslator::Feed(const SDL_Event& event, std::vector<KeyCode>& words) {
  switch (event.type) {
    case SDL_KEYDOWN:
      KeyDown(event.key, words);
      break;
    case SDL_KEYUP:
      KeyUp(event.key, words);
      break;
    case SDL_TEXTINPUT:
      TextInput(event.text, words);
      break;
    case SDL_TEXTEDITING:
      // An input method composing: its text, if any, comes later as text input.
      break;
    default:
      ResolvePending(std::nullopt, words);
      break;
  }
}

void KeyTranslator::Flush(std::vector<KeyCode>& words) {
  ResolvePending(std::nullopt, words);
}

void KeyTranslator::ResolvePending(std::optional<char32_t> typed, std::vector<KeyCode>& words) {
  if (!pending_) return;
  const PendingKey key = *pending_;
  pending_.reset();
  if (!key.gives_word) return;
  if (const auto word = TranslateKeyDown(key.keysym, typed)) words.push_back(*word);
}

void KeyTranslator::KeyDown(const SDL_KeyboardEvent& key, std::vector<KeyCode>& words) {
  ResolvePending(std::nullopt, words);
  const bool alt_only = (key.keysym.mod & KMOD_ALT) != 0 && (key.keysym.mod & KMOD_CTRL) == 0;
  if (alt_only) {
    // Alt with keypad digits enters a character by its code, given when Alt is let go. The key
    // itself gives no word, and any text the system sends with it is not typed.
    if (const auto digit = KeypadDigit(key.keysym.scancode)) {
      if (key.repeat == 0) {
        alt_entry_ = static_cast<std::uint8_t>(alt_entry_.value_or(0) * 10 + *digit);
      }
      pending_ = PendingKey{key.keysym, false};
      return;
    }
  }
  if (!IsAltKey(key.keysym.scancode)) alt_entry_.reset();
  pending_ = PendingKey{key.keysym, true};
}

void KeyTranslator::KeyUp(const SDL_KeyboardEvent& key, std::vector<KeyCode>& words) {
  ResolvePending(std::nullopt, words);
  if (IsAltKey(key.keysym.scancode) && alt_entry_) {
    // An entered code of 0 gives no key, as on the PC.
    if (*alt_entry_ != 0) words.push_back(KeyCode::FromParts(0, *alt_entry_));
    alt_entry_.reset();
  }
}

void KeyTranslator::TextInput(const SDL_TextInputEvent& text, std::vector<KeyCode>& words) {
  const std::string_view utf8(text.text);
  std::size_t pos = 0;
  bool first = true;
  while (pos < utf8.size()) {
    const auto typed = DecodeUtf8(utf8, pos);
    if (!typed) break;
    if (first && pending_) {
      ResolvePending(*typed, words);
    } else {
      // Text without a key of its own (an input method, a composed character) arrives as a
      // character entered by its code: no scan code.
      words.push_back(KeyCode::FromParts(0, TypedByte(*typed)));
    }
    first = false;
  }
}

}  // namespace vellumar
