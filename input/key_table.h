// The key words the program compares, always as whole 16-bit words.
#pragma once

#include "platform/key_code.h"

namespace vellumar {

// The high byte is the key's scan code and the low byte its character: Enter is scan code 1Ch with
// character 0Dh. Function keys and arrows have a zero low byte.
inline constexpr KeyCode kKeyEnter{0x1C0D};
inline constexpr KeyCode kKeyEsc{0x011B};
inline constexpr KeyCode kKeySpace{0x3920};
inline constexpr KeyCode kKeyBackspace{0x0E08};
inline constexpr KeyCode kKeyLeft{0x4B00};
inline constexpr KeyCode kKeyRight{0x4D00};
inline constexpr KeyCode kKeyF1{0x3B00};
inline constexpr KeyCode kKeyF2{0x3C00};
inline constexpr KeyCode kKeyF3{0x3D00};
inline constexpr KeyCode kKeyF4{0x3E00};
inline constexpr KeyCode kKeyF5{0x3F00};
inline constexpr KeyCode kKeyF10{0x4400};
inline constexpr KeyCode kKeyCtrlQ{0x1011};
inline constexpr KeyCode kKeyAltX{0x2D00};

// Whole words must match: F10 and Alt-X share the low byte 0 with the arrows.
[[nodiscard]] constexpr bool IsQuitKey(KeyCode key) {
  return key == kKeyF10 || key == kKeyCtrlQ || key == kKeyAltX;
}

}  // namespace vellumar
