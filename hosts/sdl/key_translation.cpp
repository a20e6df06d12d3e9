// SDL's keys as the keys of the standard PC keyboard, and the pairing of key-downs with their text.
#include "hosts/sdl/key_translation.h"

#include <array>
#include <string_view>

#include "platform/cp866.h"

namespace vellumar {

namespace {

// Where an SDL key sits on the standard keyboard. The numeric pad's keys are marked, because
// only they enter Alt codes, not the grey twins that give the same words.
struct SdlKey {
  SDL_Scancode sdl;
  PcKey key;
  bool on_keypad = false;
};

constexpr std::array kSdlKeys = {
    SdlKey{SDL_SCANCODE_ESCAPE, PcKey::kEsc},
    SdlKey{SDL_SCANCODE_1, PcKey::k1},
    SdlKey{SDL_SCANCODE_2, PcKey::k2},
    SdlKey{SDL_SCANCODE_3, PcKey::k3},
    SdlKey{SDL_SCANCODE_4, PcKey::k4},
    SdlKey{SDL_SCANCODE_5, PcKey::k5},
    SdlKey{SDL_SCANCODE_6, PcKey::k6},
    SdlKey{SDL_SCANCODE_7, PcKey::k7},
    SdlKey{SDL_SCANCODE_8, PcKey::k8},
    SdlKey{SDL_SCANCODE_9, PcKey::k9},
    SdlKey{SDL_SCANCODE_0, PcKey::k0},
    SdlKey{SDL_SCANCODE_MINUS, PcKey::kMinus},
    SdlKey{SDL_SCANCODE_EQUALS, PcKey::kEquals},
    SdlKey{SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    SdlKey{SDL_SCANCODE_TAB, PcKey::kTab},
    SdlKey{SDL_SCANCODE_Q, PcKey::kQ},
    SdlKey{SDL_SCANCODE_W, PcKey::kW},
    SdlKey{SDL_SCANCODE_E, PcKey::kE},
    SdlKey{SDL_SCANCODE_R, PcKey::kR},
    SdlKey{SDL_SCANCODE_T, PcKey::kT},
    SdlKey{SDL_SCANCODE_Y, PcKey::kY},
    SdlKey{SDL_SCANCODE_U, PcKey::kU},
    SdlKey{SDL_SCANCODE_I, PcKey::kI},
    SdlKey{SDL_SCANCODE_O, PcKey::kO},
    SdlKey{SDL_SCANCODE_P, PcKey::kP},
    SdlKey{SDL_SCANCODE_LEFTBRACKET, PcKey::kLeftBracket},
    SdlKey{SDL_SCANCODE_RIGHTBRACKET, PcKey::kRightBracket},
    SdlKey{SDL_SCANCODE_RETURN, PcKey::kEnter},
    SdlKey{SDL_SCANCODE_LCTRL, PcKey::kCtrl},
    SdlKey{SDL_SCANCODE_RCTRL, PcKey::kCtrl},
    SdlKey{SDL_SCANCODE_A, PcKey::kA},
    SdlKey{SDL_SCANCODE_S, PcKey::kS},
    SdlKey{SDL_SCANCODE_D, PcKey::kD},
    SdlKey{SDL_SCANCODE_F, PcKey::kF},
    SdlKey{SDL_SCANCODE_G, PcKey::kG},
    SdlKey{SDL_SCANCODE_H, PcKey::kH},
    SdlKey{SDL_SCANCODE_J, PcKey::kJ},
    SdlKey{SDL_SCANCODE_K, PcKey::kK},
    SdlKey{SDL_SCANCODE_L, PcKey::kL},
    SdlKey{SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon},
    SdlKey{SDL_SCANCODE_APOSTROPHE, PcKey::kApostrophe},
    SdlKey{SDL_SCANCODE_GRAVE, PcKey::kGrave},
    SdlKey{SDL_SCANCODE_LSHIFT, PcKey::kLeftShift},
    SdlKey{SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    // The key left of Enter on European keyboards is the US backslash's place.
    SdlKey{SDL_SCANCODE_NONUSHASH, PcKey::kBackslash},
    SdlKey{SDL_SCANCODE_Z, PcKey::kZ},
    SdlKey{SDL_SCANCODE_X, PcKey::kX},
    SdlKey{SDL_SCANCODE_C, PcKey::kC},
    SdlKey{SDL_SCANCODE_V, PcKey::kV},
    SdlKey{SDL_SCANCODE_B, PcKey::kB},
    SdlKey{SDL_SCANCODE_N, PcKey::kN},
    SdlKey{SDL_SCANCODE_M, PcKey::kM},
    SdlKey{SDL_SCANCODE_COMMA, PcKey::kComma},
    SdlKey{SDL_SCANCODE_PERIOD, PcKey::kPeriod},
    SdlKey{SDL_SCANCODE_SLASH, PcKey::kSlash},
    SdlKey{SDL_SCANCODE_RSHIFT, PcKey::kRightShift},
    SdlKey{SDL_SCANCODE_KP_MULTIPLY, PcKey::kKeypadStar, true},
    SdlKey{SDL_SCANCODE_LALT, PcKey::kAlt},
    SdlKey{SDL_SCANCODE_RALT, PcKey::kAlt},
    SdlKey{SDL_SCANCODE_SPACE, PcKey::kSpace},
    SdlKey{SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock},
    SdlKey{SDL_SCANCODE_F1, PcKey::kF1},
    SdlKey{SDL_SCANCODE_F2, PcKey::kF2},
    SdlKey{SDL_SCANCODE_F3, PcKey::kF3},
    SdlKey{SDL_SCANCODE_F4, PcKey::kF4},
    SdlKey{SDL_SCANCODE_F5, PcKey::kF5},
    SdlKey{SDL_SCANCODE_F6, PcKey::kF6},
    SdlKey{SDL_SCANCODE_F7, PcKey::kF7},
    SdlKey{SDL_SCANCODE_F8, PcKey::kF8},
    SdlKey{SDL_SCANCODE_F9, PcKey::kF9},
    SdlKey{SDL_SCANCODE_F10, PcKey::kF10},
    SdlKey{SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock},
    // Ctrl with Pause is Break. Scroll Lock itself stays a lock key that gives nothing.
    SdlKey{SDL_SCANCODE_PAUSE, PcKey::kScrollLock},
    SdlKey{SDL_SCANCODE_HOME, PcKey::kHome},
    SdlKey{SDL_SCANCODE_KP_7, PcKey::kHome, true},
    SdlKey{SDL_SCANCODE_UP, PcKey::kUp},
    SdlKey{SDL_SCANCODE_KP_8, PcKey::kUp, true},
    SdlKey{SDL_SCANCODE_PAGEUP, PcKey::kPgUp},
    SdlKey{SDL_SCANCODE_KP_9, PcKey::kPgUp, true},
    SdlKey{SDL_SCANCODE_KP_MINUS, PcKey::kKeypadMinus, true},
    SdlKey{SDL_SCANCODE_LEFT, PcKey::kLeft},
    SdlKey{SDL_SCANCODE_KP_4, PcKey::kLeft, true},
    SdlKey{SDL_SCANCODE_KP_5, PcKey::kKeypad5, true},
    SdlKey{SDL_SCANCODE_RIGHT, PcKey::kRight},
    SdlKey{SDL_SCANCODE_KP_6, PcKey::kRight, true},
    SdlKey{SDL_SCANCODE_KP_PLUS, PcKey::kKeypadPlus, true},
    SdlKey{SDL_SCANCODE_END, PcKey::kEnd},
    SdlKey{SDL_SCANCODE_KP_1, PcKey::kEnd, true},
    SdlKey{SDL_SCANCODE_DOWN, PcKey::kDown},
    SdlKey{SDL_SCANCODE_KP_2, PcKey::kDown, true},
    SdlKey{SDL_SCANCODE_PAGEDOWN, PcKey::kPgDn},
    SdlKey{SDL_SCANCODE_KP_3, PcKey::kPgDn, true},
    SdlKey{SDL_SCANCODE_INSERT, PcKey::kIns},
    SdlKey{SDL_SCANCODE_KP_0, PcKey::kIns, true},
    SdlKey{SDL_SCANCODE_DELETE, PcKey::kDel},
    SdlKey{SDL_SCANCODE_KP_PERIOD, PcKey::kDel, true},
    SdlKey{SDL_SCANCODE_KP_ENTER, PcKey::kEnter, true},
    SdlKey{SDL_SCANCODE_KP_DIVIDE, PcKey::kSlash, true},
    SdlKey{SDL_SCANCODE_NONUSBACKSLASH, PcKey::kExtraBackslash},
};

// The standard key of an SDL key; none for keys it lacks (F11, F12, the Windows keys, ...).
const SdlKey* FindSdlKey(SDL_Scancode scancode) {
  for (const SdlKey& key : kSdlKeys) {
    if (key.sdl == scancode) return &key;
  }
  return nullptr;
}

std::optional<PcKey> PcKeyOf(SDL_Scancode scancode) {
  const SdlKey* key = FindSdlKey(scancode);
  if (key == nullptr) return std::nullopt;
  return key->key;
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

// The character the layout puts on a key, as Ctrl reads it: SDL's key symbol, where it is one.
std::optional<char32_t> SymbolCharacter(SDL_Keycode sym) {
  if ((sym & SDLK_SCANCODE_MASK) != 0 || sym <= 0) return std::nullopt;
  return static_cast<char32_t>(sym);
}

}  // namespace

std::optional<KeyCode> TranslateKeyDown(const SDL_Keysym& key, std::optional<char32_t> typed) {
  const auto pc_key = PcKeyOf(key.scancode);
  if (!pc_key) return std::nullopt;
  KeyModifiers held{.shift = (key.mod & KMOD_SHIFT) != 0,
                    .ctrl = (key.mod & KMOD_CTRL) != 0,
                    .alt = (key.mod & KMOD_ALT) != 0};
  // A character typed with AltGr is the key's own, not a Ctrl or Alt combination.
  if (TypedWithAltGr(key, typed)) held.ctrl = held.alt = false;
  // With Ctrl the system types no text; the key's symbol says which letter the layout has there.
  const auto character = held.ctrl ? SymbolCharacter(key.sym) : typed;
  return KeyWord(*pc_key, held, character);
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
  const SdlKey* sdl_key = FindSdlKey(key.keysym.scancode);
  const bool alt_alone = (key.keysym.mod & KMOD_ALT) != 0 && (key.keysym.mod & KMOD_CTRL) == 0;
  // A digit of an Alt code gives no word, and any text the system sends with it is not typed.
  const bool code_digit =
      alt_code_.KeyDown(sdl_key ? std::optional(sdl_key->key) : std::nullopt,
                        sdl_key != nullptr && sdl_key->on_keypad, alt_alone, key.repeat != 0);
  pending_ = PendingKey{key.keysym, !code_digit};
}

void KeyTranslator::KeyUp(const SDL_KeyboardEvent& key, std::vector<KeyCode>& words) {
  ResolvePending(std::nullopt, words);
  if (const auto entered = alt_code_.KeyUp(PcKeyOf(key.keysym.scancode))) {
    words.push_back(*entered);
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
      words.push_back(WordWithoutKey(*typed));
    }
    first = false;
  }
}

}  // namespace vellumar
