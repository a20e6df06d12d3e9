// The program's extended real: a 64-bit significand, rounded to nearest with ties to even, as the
// x87 computes with its precision control at 64 bits, bit for bit the same on every processor.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vellumar {

// An extended real as the x87 keeps it in memory: the significand with its explicit leading
// bit, and the sign bit above the 15-bit exponent (biased by 16383; 0 for zeros and
// denormals, all ones for infinities and NaNs).
struct ExtendedBits {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  friend constexpr bool operator==(ExtendedBits, ExtendedBits) = default;
};

namespace extended_format {
inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// ±significand * 2^(exponent - 63), the significand's bit 63 set (or the significand 0 for a
// zero); for finite values whose exponent the format holds as a normal number.
constexpr ExtendedBits Normal(bool negative, std::uint64_t significand, int exponent) {
  if (significand == 0) return {0, static_cast<std::uint16_t>(negative ? kSignBit : 0)};
  const int shift = std::countl_zero(significand);
  return {significand << shift, static_cast<std::uint16_t>((negative ? kSignBit : 0) |
                                                           (exponent - shift + kExponentBias))};
}
}  // namespace extended_format

// The operations in integers, for processors whose own arithmetic is not the x87's. Each
// result is the exact result rounded once to 64 bits (denormal where the x87 gives one,
// infinity on overflow); a NaN comes out where the x87's does, with its rules for which.
namespace soft_extended {
[[nodiscard]] ExtendedBits Add(ExtendedBits a, ExtendedBits b);
[[nodiscard]] ExtendedBits Subtract(ExtendedBits a, ExtendedBits b);
[[nodiscard]] ExtendedBits Multiply(ExtendedBits a, ExtendedBits b);
[[nodiscard]] ExtendedBits Divide(ExtendedBits a, ExtendedBits b);
// -1, 0 or 1 as a is below, equal to or above b; kUnordered when either is a NaN.
inline constexpr int kUnordered = 2;
[[nodiscard]] int Compare(ExtendedBits a, ExtendedBits b);
[[nodiscard]] constexpr ExtendedBits FromInt(std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  return extended_format::Normal(negative, magnitude, 63);
}
[[nodiscard]] constexpr bool IsNaN(ExtendedBits a) {
  return (a.sign_exponent & extended_format::kExponentMask) == extended_format::kExponentMask &&
         (a.significand << 1) != 0;
}
}  // namespace soft_extended

// The extended real computed in integers. The same interface as the x87's below, so that code
// written once runs on either, and the tests run both side by side.
class SoftExtendedReal {
 public:
  constexpr SoftExtendedReal() = default;

  [[nodiscard]] static constexpr SoftExtendedReal FromBits(ExtendedBits bits) {
    SoftExtendedReal result;
    result.bits_ = bits;
    return result;
  }
  [[nodiscard]] static constexpr SoftExtendedReal FromInt(std::int64_t value) {
    return FromBits(soft_extended::FromInt(value));
  }
  // ±significand * 2^(exponent - 63), exactly; the significand's bit 63 set, or 0.
  [[nodiscard]] static constexpr SoftExtendedReal FromParts(bool negative,
                                                            std::uint64_t significand,
                                                            int exponent) {
    return FromBits(extended_format::Normal(negative, significand, exponent));
  }
  [[nodiscard]] constexpr ExtendedBits bits() const { return bits_; }

  friend SoftExtendedReal operator+(SoftExtendedReal a, SoftExtendedReal b) {
    return FromBits(soft_extended::Add(a.bits_, b.bits_));
  }
  friend SoftExtendedReal operator-(SoftExtendedReal a, SoftExtendedReal b) {
    return FromBits(soft_extended::Subtract(a.bits_, b.bits_));
  }
  friend SoftExtendedReal operator*(SoftExtendedReal a, SoftExtendedReal b) {
    return FromBits(soft_extended::Multiply(a.bits_, b.bits_));
  }
  friend SoftExtendedReal operator/(SoftExtendedReal a, SoftExtendedReal b) {
    return FromBits(soft_extended::Divide(a.bits_, b.bits_));
  }
  [[nodiscard]] constexpr SoftExtendedReal operator-() const {
    return FromBits({bits_.significand,
                     static_cast<std::uint16_t>(bits_.sign_exponent ^ extended_format::kSignBit)});
  }
  friend constexpr SoftExtendedReal Abs(SoftExtendedReal a) {
    return FromBits(
        {a.bits_.significand,
         static_cast<std::uint16_t>(a.bits_.sign_exponent & extended_format::kExponentMask)});
  }
  // Comparisons of values: a zero equals a zero of either sign, a NaN equals nothing.
  friend bool operator==(SoftExtendedReal a, SoftExtendedReal b) {
    return soft_extended::Compare(a.bits_, b.bits_) == 0;
  }
  friend bool operator<(SoftExtendedReal a, SoftExtendedReal b) {
    return soft_extended::Compare(a.bits_, b.bits_) == -1;
  }
  friend bool operator<=(SoftExtendedReal a, SoftExtendedReal b) {
    const int order = soft_extended::Compare(a.bits_, b.bits_);
    return order == -1 || order == 0;
  }
  friend bool operator>(SoftExtendedReal a, SoftExtendedReal b) { return b < a; }
  friend bool operator>=(SoftExtendedReal a, SoftExtendedReal b) { return b <= a; }

 private:
  ExtendedBits bits_;
};

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(VELLUMAR_SOFT_EXTENDED)
#define VELLUMAR_X87_EXTENDED 1

// The extended real on the x87 itself: its long double is this very format, and its
// arithmetic rounds as the integer one does (the tests hold the two side by side).
class X87ExtendedReal {
 public:
  constexpr X87ExtendedReal() = default;

  [[nodiscard]] static X87ExtendedReal FromBits(ExtendedBits bits) {
    X87ExtendedReal result;
    std::memcpy(&result.value_, &bits.significand, sizeof bits.significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&result.value_) + sizeof bits.significand,
                &bits.sign_exponent, sizeof bits.sign_exponent);
    return result;
  }
  [[nodiscard]] static constexpr X87ExtendedReal FromInt(std::int64_t value) {
    return X87ExtendedReal(static_cast<long double>(value));
  }
  [[nodiscard]] static constexpr X87ExtendedReal FromParts(bool negative, std::uint64_t significand,
                                                           int exponent) {
    if (!std::is_constant_evaluated()) {
      return FromBits(extended_format::Normal(negative, significand, exponent));
    }
    // Powers of two are exact while the value stays normal, as every constant of ours does.
    long double value = static_cast<long double>(significand);
    for (int e = exponent - 63; e > 0; --e) value *= 2;
    for (int e = exponent - 63; e < 0; ++e) value /= 2;
    return X87ExtendedReal(negative ? -value : value);
  }
  [[nodiscard]] ExtendedBits bits() const {
    ExtendedBits bits;
    std::memcpy(&bits.significand, &value_, sizeof bits.significand);
    std::memcpy(&bits.sign_exponent,
                reinterpret_cast<const unsigned char*>(&value_) + sizeof bits.significand,
                sizeof bits.sign_exponent);
    return bits;
  }

  friend constexpr X87ExtendedReal operator+(X87ExtendedReal a, X87ExtendedReal b) {
    return X87ExtendedReal(a.value_ + b.value_);
  }
  friend constexpr X87ExtendedReal operator-(X87ExtendedReal a, X87ExtendedReal b) {
    return X87ExtendedReal(a.value_ - b.value_);
  }
  friend constexpr X87ExtendedReal operator*(X87ExtendedReal a, X87ExtendedReal b) {
    return X87ExtendedReal(a.value_ * b.value_);
  }
  friend constexpr X87ExtendedReal operator/(X87ExtendedReal a, X87ExtendedReal b) {
    return X87ExtendedReal(a.value_ / b.value_);
  }
  [[nodiscard]] constexpr X87ExtendedReal operator-() const { return X87ExtendedReal(-value_); }
  friend constexpr X87ExtendedReal Abs(X87ExtendedReal a) {
    return X87ExtendedReal(__builtin_fabsl(a.value_));
  }
  friend constexpr bool operator==(X87ExtendedReal a, X87ExtendedReal b) {
    return a.value_ == b.value_;
  }
  friend constexpr bool operator<(X87ExtendedReal a, X87ExtendedReal b) {
    return a.value_ < b.value_;
  }
  friend constexpr bool operator<=(X87ExtendedReal a, X87ExtendedReal b) {
    return a.value_ <= b.value_;
  }
  friend constexpr bool operator>(X87ExtendedReal a, X87ExtendedReal b) {
    return a.value_ > b.value_;
  }
  friend constexpr bool operator>=(X87ExtendedReal a, X87ExtendedReal b) {
    return a.value_ >= b.value_;
  }

 private:
  constexpr explicit X87ExtendedReal(long double value) : value_(value) {}
  long double value_ = 0.0L;
};

using ExtendedReal = X87ExtendedReal;

#else

using ExtendedReal = SoftExtendedReal;

#endif

}  // namespace vellumar
