// The key word of the PC BIOS keyboard service: scan code high, code page 866 character low.
#pragma once

#include <cstdint>

namespace vellumar {

struct KeyCode {
  std::uint16_t word = 0;

  constexpr KeyCode() = default;
  constexpr explicit KeyCode(std::uint16_t w) : word(w) {}
  static constexpr KeyCode FromParts(std::uint8_t scan, std::uint8_t character) {
    return KeyCode(static_cast<std::uint16_t>((scan << 8) | character));
  }

  [[nodiscard]] constexpr std::uint8_t scan() const { return static_cast<std::uint8_t>(word >> 8); }
  [[nodiscard]] constexpr std::uint8_t character() const {
    return static_cast<std::uint8_t>(word & 0xFF);
  }
  friend constexpr bool operator==(KeyCode, KeyCode) = default;
};

// The word the BIOS peek service gives for an empty queue.
inline constexpr KeyCode kNoKey{0};

}  // namespace vellumar
