// The stored real: a 40-bit significand and an 8-bit exponent, like the DOS six-byte real.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/extended_real.h"

namespace vellumar {

// Every real the program keeps or passes on goes through StoredReal::Round: arithmetic runs in
// the extended real (64-bit significand) and the result is cut to 40 significant bits when
// stored.
class StoredReal {
 public:
  constexpr StoredReal() = default;

  // Nearest 40-bit value, halves away from zero; below the smallest normal gives 0 (never -0);
  // above the largest raises failure 205, a NaN raises 207.
  [[nodiscard]] static StoredReal Round(ExtendedReal value);
  // The decimal "[-]digits[.digits]" (at least one digit) rounded once, exactly, to the nearest
  // stored real, halves away from zero; beyond the largest raises failure 205.
  [[nodiscard]] static StoredReal FromDecimal(std::string_view decimal);

  [[nodiscard]] constexpr ExtendedReal value() const { return value_; }
  friend bool operator==(StoredReal a, StoredReal b) { return a.value_ == b.value_; }

  static constexpr int kSignificandBits = 40;
  // 2^-128, the smallest magnitude the format holds.
  static constexpr ExtendedReal kSmallestMagnitude =
      ExtendedReal::FromParts(false, extended_format::kLeadingBit, -128);
  // (2 - 2^-39) * 2^126, the largest.
  static constexpr ExtendedReal kLargestMagnitude =
      ExtendedReal::FromParts(false, 0xffffffffff000000, 126);

 private:
  ExtendedReal value_;
};

// Rounds to the nearest whole number, halves to even, as a signed 32-bit integer; a value
// outside that range (or a NaN) raises failure 207.
[[nodiscard]] std::int32_t RoundToInt32(ExtendedReal value);

}  // namespace vellumar
