// The stored real: a 40-bit significand and an 8-bit exponent, like the DOS six-byte real.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellumar {

// Every real the program keeps or passes on goes through StoredReal::Round: arithmetic runs in
// long double (64-bit significand) and the result is cut to 40 significant bits when stored.
class StoredReal {
 public:
  constexpr StoredReal() = default;

  // Nearest 40-bit value, halves away from zero; below the smallest normal gives 0 (never -0);
  // above the largest raises failure 205, a NaN raises 207.
  [[nodiscard]] static StoredReal Round(long double value);
  // The decimal "[-]digits[.digits]" (at least one digit) rounded once, exactly, to the nearest
  // stored real, halves away from zero; beyond the largest raises failure 205.
  [[nodiscard]] static StoredReal FromDecimal(std::string_view decimal);

  [[nodiscard]] constexpr long double value() const { return value_; }
  friend constexpr bool operator==(StoredReal, StoredReal) = default;

  static constexpr int kSignificandBits = 40;
  // 2^-128, the smallest magnitude the format holds.
  static constexpr long double kSmallestMagnitude = 0x1p-128L;
  // (2 - 2^-39) * 2^126, the largest.
  static constexpr long double kLargestMagnitude = 0x1.fffffffffep126L;

 private:
  long double value_ = 0.0L;
};

// Rounds to the nearest whole number, halves to even, as a signed 32-bit integer; a value
// outside that range (or a NaN) raises failure 207.
[[nodiscard]] std::int32_t RoundToInt32(long double value);

}  // namespace vellumar
