// The standard PC keyboard: each key by its scan code, the words the BIOS keyboard service gives
// for it with each modifier, and what it types on the US and the Russian layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/key_code.h"

namespace vellumar {

// A key of the standard keyboard, by its scan code. The keys that the enhanced keyboard added
// (the grey cursor block, the keypad's Enter and slash) come through the standard service as
// their twins here, and hosts map them so.
enum class PcKey : std::uint8_t {
  kEsc = 0x01,
  k1 = 0x02,
  k2 = 0x03,
  k3 = 0x04,
  k4 = 0x05,
  k5 = 0x06,
  k6 = 0x07,
  k7 = 0x08,
  k8 = 0x09,
  k9 = 0x0A,
  k0 = 0x0B,
  kMinus = 0x0C,
  kEquals = 0x0D,
  kBackspace = 0x0E,
  kTab = 0x0F,
  kQ = 0x10,
  kW = 0x11,
  kE = 0x12,
  kR = 0x13,
  kT = 0x14,
  kY = 0x15,
  kU = 0x16,
  kI = 0x17,
  kO = 0x18,
  kP = 0x19,
  kLeftBracket = 0x1A,
  kRightBracket = 0x1B,
  kEnter = 0x1C,
  kCtrl = 0x1D,
  kA = 0x1E,
  kS = 0x1F,
  kD = 0x20,
  kF = 0x21,
  kG = 0x22,
  kH = 0x23,
  kJ = 0x24,
  kK = 0x25,
  kL = 0x26,
  kSemicolon = 0x27,
  kApostrophe = 0x28,
  kGrave = 0x29,
  kLeftShift = 0x2A,
  kBackslash = 0x2B,
  kZ = 0x2C,
  kX = 0x2D,
  kC = 0x2E,
  kV = 0x2F,
  kB = 0x30,
  kN = 0x31,
  kM = 0x32,
  kComma = 0x33,
  kPeriod = 0x34,
  kSlash = 0x35,
  kRightShift = 0x36,
  kKeypadStar = 0x37,
  kAlt = 0x38,
  kSpace = 0x39,
  kCapsLock = 0x3A,
  kF1 = 0x3B,
  kF2 = 0x3C,
  kF3 = 0x3D,
  kF4 = 0x3E,
  kF5 = 0x3F,
  kF6 = 0x40,
  kF7 = 0x41,
  kF8 = 0x42,
  kF9 = 0x43,
  kF10 = 0x44,
  kNumLock = 0x45,
  // With Ctrl this key is Break; the enhanced keyboard sends Ctrl with Pause as it.
  kScrollLock = 0x46,
  // The numeric pad: the cursor keys, or its digits with Num Lock on.
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kKeypadMinus = 0x4A,
  kLeft = 0x4B,
  kKeypad5 = 0x4C,
  kRight = 0x4D,
  kKeypadPlus = 0x4E,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  // The extra key of European keyboards, between the left Shift and Z.
  kExtraBackslash = 0x56,
};

[[nodiscard]] constexpr std::uint8_t ScanCode(PcKey key) {
  return static_cast<std::uint8_t>(key);
}

// The modifiers held with a key. Alt wins over Ctrl and Ctrl over Shift, as in the BIOS.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

enum class KeyboardLayout { kUs, kRussian };

// The word a key-down gives with `held`, or none where the BIOS stores nothing. `character` is
// what the system's layout gives for the key: the text it typed with it, or, with Ctrl held, the
// character on the key (Ctrl with a letter key gives the control character of that letter when
// the layout has a Latin one there, else of the US letter). Keys that type characters take the
// typed one (a character outside code page 866 types byte 0); keys with words of their own keep
// them, whatever the layout typed.
[[nodiscard]] std::optional<KeyCode> KeyWord(PcKey key, KeyModifiers held,
                                             std::optional<char32_t> character);

// A character that came with no key of the standard keyboard (an input method, a virtual
// keyboard): entered by its code, without a scan code.
[[nodiscard]] KeyCode WordWithoutKey(char32_t character);

// What a key types on a layout, with or without Shift; none for keys that type no character of
// their own (the numeric pad types its digits with Num Lock on, whatever the layout).
[[nodiscard]] std::optional<char32_t> CharacterOn(PcKey key, KeyboardLayout layout, bool shift);

// The digit a key of the numeric pad stands for in an Alt code.
[[nodiscard]] std::optional<std::uint8_t> KeypadDigit(PcKey key);

// Alt held with digits on the numeric pad enters a character by its code, modulo 256, given when
// Alt is let go (a code of 0 gives nothing). Any other key pressed meanwhile drops the code.
class AltCodeEntry {
 public:
  // A key went down (`key` none for one the standard keyboard lacks); `on_keypad` for the keys
  // of the numeric pad, not their grey twins. True when it is a digit of a code, which gives no
  // word of its own.
  bool KeyDown(std::optional<PcKey> key, bool on_keypad, bool alt_alone, bool repeat);
  // A key went up: the release of Alt gives the character entered, if any.
  [[nodiscard]] std::optional<KeyCode> KeyUp(std::optional<PcKey> key);

 private:
  std::optional<std::uint8_t> code_;
};

// The key and word that type a code page 866 character in a key script's text: the key of the
// US layout for ASCII, of the Russian layout for the rest; a control character by its own key
// (Enter, Tab, ...) or by Ctrl with a letter or another key; no key (scan code 0) where none
// types it.
struct KeyTyping {
  std::optional<PcKey> key;
  KeyCode word;
};
[[nodiscard]] KeyTyping KeyTypingCharacter(unsigned char cp866);
[[nodiscard]] KeyCode KeyWordForCharacter(unsigned char cp866);

// A key as a key script names it: "Enter", "F2", or "Shift-", "Ctrl-", "Alt-" with a letter, a
// digit or F1..F10 (case-insensitive).
struct NamedKey {
  PcKey key;
  KeyModifiers held;
};
[[nodiscard]] std::optional<NamedKey> ParseKeyName(std::string_view name);
// The word of a named key, as it is typed on the US layout; none for a combination that the
// standard service has no word for (Ctrl with most digits).
[[nodiscard]] std::optional<KeyCode> NamedKeyWord(NamedKey named);
[[nodiscard]] std::optional<KeyCode> KeyWordForName(std::string_view name);

// Every name that names a key alone ("Esc", "F1", ...), and every key that takes a modifier in a
// name (letters, digits, F-keys), with its name, in the order of the keyboard.
struct KeyName {
  PcKey key;
  std::string_view name;
};
[[nodiscard]] std::span<const KeyName> KeysNamedAlone();
[[nodiscard]] std::span<const KeyName> KeysNamedWithModifiers();

}  // namespace vellumar
