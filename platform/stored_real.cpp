// Rounding to the stored real, reading a decimal exactly, and the checked conversion to a 32-bit
// integer, all on the bits of the extended real.
#include "platform/stored_real.h"

#include <cstdint>
#include <vector>

#include "platform/run_time_failure.h"

namespace vellumar {

namespace {

using extended_format::kExponentBias;
using extended_format::kExponentMask;
using extended_format::kLeadingBit;
using extended_format::kSignBit;

constexpr int kDroppedBits = 64 - StoredReal::kSignificandBits;
constexpr std::uint64_t kHalfUnit = std::uint64_t{1} << (kDroppedBits - 1);
constexpr std::uint64_t kKeptMask = ~((std::uint64_t{1} << kDroppedBits) - 1);
// 2^-128 and (2 - 2^-39) * 2^126 as exponents of the leading bit.
constexpr int kSmallestExponent = -128;
constexpr int kLargestExponent = 126;

// The stored real ±significand * 2^(exponent - 63) (significand with bit 63 set, its low 24
// bits clear), or 0 below the range; failure 205 above it.
StoredReal StoredFromParts(bool negative, std::uint64_t significand, int exponent);

// A natural number of any size, for reading a decimal of any length exactly.
class Natural {
 public:
  explicit Natural(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  void ShiftLeft(int bits) {
    if (limbs_.empty() || bits <= 0) return;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
    const int rest = bits % 32;
    if (rest == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint32_t next = limb >> (32 - rest);
      limb = (limb << rest) | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  // this -= other, which is not larger.
  void Subtract(const Natural& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t difference = std::int64_t{limbs_[i]} - borrow -
                                (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(difference);
    }
    Trim();
  }

  [[nodiscard]] bool IsZero() const { return limbs_.empty(); }
  [[nodiscard]] int BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(limbs_.size() - 1) * 32 + (32 - std::countl_zero(limbs_.back()));
  }

  friend int Compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;  // least significant first
};

// floor(numerator / denominator) where the quotient is below 2^bits: by shifting and
// subtracting, one bit at a time from the top.
std::uint64_t DivideSmallQuotient(Natural numerator, const Natural& denominator, int bits) {
  std::uint64_t quotient = 0;
  for (int bit = bits - 1; bit >= 0; --bit) {
    Natural shifted = denominator;
    shifted.ShiftLeft(bit);
    if (Compare(numerator, shifted) >= 0) {
      numerator.Subtract(shifted);
      quotient |= std::uint64_t{1} << bit;
    }
  }
  return quotient;
}

StoredReal StoredFromParts(bool negative, std::uint64_t significand, int exponent) {
  if (exponent > kLargestExponent) RaiseFailure(FailureNumber::kFloatingPointOverflow);
  if (exponent < kSmallestExponent) return StoredReal{};
  return StoredReal::Round(ExtendedReal::FromParts(negative, significand, exponent));
}

}  // namespace

StoredReal StoredReal::Round(ExtendedReal value) {
  const ExtendedBits bits = value.bits();
  const int biased = bits.sign_exponent & kExponentMask;
  if (biased == kExponentMask) {
    RaiseFailure((bits.significand << 1) != 0 ? FailureNumber::kInvalidFloatingPointOperation
                                              : FailureNumber::kFloatingPointOverflow);
  }
  StoredReal result;
  // Zero, denormals and unnormals are far below 2^-128; the format has no negative zero.
  if ((bits.significand & kLeadingBit) == 0 || biased == 0) return result;
  int exponent = biased - kExponentBias;
  // Halves away from zero: add half a unit of the 40th bit to the magnitude, then cut.
  std::uint64_t significand = bits.significand + kHalfUnit;
  if (significand < bits.significand) {  // carried out of bit 63
    significand = kLeadingBit;
    ++exponent;
  } else {
    significand &= kKeptMask;
  }
  if (exponent > kLargestExponent) RaiseFailure(FailureNumber::kFloatingPointOverflow);
  if (exponent < kSmallestExponent) return result;
  result.value_ = ExtendedReal::FromBits(
      {significand,
       static_cast<std::uint16_t>((bits.sign_exponent & kSignBit) | (exponent + kExponentBias))});
  return result;
}

StoredReal StoredReal::FromDecimal(std::string_view decimal) {
  // The decimal is digits / 10^decimals. Its 41 leading bits, cut, decide the rounding: the
  // last of them is the half, and halves go away from zero whatever follows.
  constexpr std::uint32_t kTen = 10;
  constexpr int kQuotientBits = kSignificandBits + 2;
  bool negative = false;
  bool after_point = false;
  Natural digits(0);
  Natural power_of_ten(1);
  for (const char ch : decimal) {
    if (ch == '-') {
      negative = true;
    } else if (ch == '.') {
      after_point = true;
    } else if (ch >= '0' && ch <= '9') {
      digits.MultiplyAdd(kTen, static_cast<std::uint32_t>(ch - '0'));
      if (after_point) power_of_ten.MultiplyAdd(kTen, 0);
    }
  }
  if (digits.IsZero()) return StoredReal{};
  // digits * 2^shift / 10^decimals lies in [2^40, 2^42).
  const int shift = kSignificandBits + 1 - (digits.BitLength() - power_of_ten.BitLength());
  Natural numerator = digits;
  Natural denominator = power_of_ten;
  if (shift >= 0) {
    numerator.ShiftLeft(shift);
  } else {
    denominator.ShiftLeft(-shift);
  }
  std::uint64_t quotient = DivideSmallQuotient(numerator, denominator, kQuotientBits);
  int place = kSignificandBits;  // of the quotient's leading bit
  if (quotient >> (kSignificandBits + 1) != 0) {
    quotient >>= 1;
    ++place;
  }
  // quotient has 41 bits and the value is quotient * 2^(place - 40 - shift).
  std::uint64_t significand = (quotient + 1) >> 1;
  int exponent = place - shift;
  if (significand >> kSignificandBits != 0) {
    significand >>= 1;
    ++exponent;
  }
  return StoredFromParts(negative, significand << kDroppedBits, exponent);
}

std::int32_t RoundToInt32(ExtendedReal value) {
  // Halves to even, as the FPU's default rounding does; the limits are where that rounding
  // still lands inside 32 bits (-2^31 - 0.5 goes to the even -2^31, 2^31 - 0.5 to 2^31).
  const ExtendedBits bits = value.bits();
  const bool negative = (bits.sign_exponent & kSignBit) != 0;
  const int biased = bits.sign_exponent & kExponentMask;
  if (biased == kExponentMask) RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  const int exponent = biased - kExponentBias;
  // Below a half (zeros and denormals too) is 0; from 2^32 on nothing fits.
  if (biased == 0 || exponent < -1) return 0;
  if (exponent >= 32) RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  const int fraction_bits = 63 - exponent;  // 32 to 64
  const std::uint64_t whole = fraction_bits == 64 ? 0 : bits.significand >> fraction_bits;
  const std::uint64_t fraction = fraction_bits == 64
                                     ? bits.significand
                                     : bits.significand & ((std::uint64_t{1} << fraction_bits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
  const bool up = fraction > half || (fraction == half && (whole & 1u) != 0);
  const std::uint64_t magnitude = whole + (up ? 1u : 0u);
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  return negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
}

}  // namespace vellumar
