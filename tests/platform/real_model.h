// An exact model of the reals for the tests: natural numbers of any size, exact values
// m * 2^scale, and their rounding to the extended format as the x87 rounds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/extended_real.h"

namespace vellumar::real_model {

// A natural number of any size, least significant 32-bit limb first: the model's arithmetic.
class Big {
 public:
  Big() = default;
  explicit Big(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }
  [[nodiscard]] bool IsZero() const { return limbs_.empty(); }
  [[nodiscard]] int BitLength() const {
    if (limbs_.empty()) return 0;
    std::uint32_t top = limbs_.back();
    int bits = 0;
    for (; top != 0; top >>= 1) ++bits;
    return static_cast<int>(limbs_.size() - 1) * 32 + bits;
  }
  [[nodiscard]] bool Bit(int place) const {
    const auto limb = static_cast<std::size_t>(place / 32);
    return place >= 0 && limb < limbs_.size() && ((limbs_[limb] >> (place % 32)) & 1u) != 0;
  }
  // The bits from `from` on (below them dropped) as a 64-bit number; they must fit.
  [[nodiscard]] std::uint64_t BitsFrom(int from) const {
    std::uint64_t value = 0;
    for (int place = BitLength() - 1; place >= from; --place) {
      value = (value << 1) | (Bit(place) ? 1u : 0u);
    }
    return value;
  }
  [[nodiscard]] bool AnyBelow(int place) const {
    for (int p = 0; p < place; ++p) {
      if (Bit(p)) return true;
    }
    return false;
  }
  [[nodiscard]] Big ShiftedLeft(int places) const {
    Big result;
    if (IsZero()) return result;
    result.limbs_.assign(static_cast<std::size_t>(places / 32), 0u);
    const int rest = places % 32;
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      result.limbs_.push_back(rest == 0 ? limb : (limb << rest) | carry);
      carry = rest == 0 ? 0 : limb >> (32 - rest);
    }
    if (carry != 0) result.limbs_.push_back(carry);
    return result;
  }
  friend Big operator+(const Big& a, const Big& b) {
    Big sum;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++i) {
      carry += std::uint64_t{a.Limb(i)} + b.Limb(i);
      sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    sum.Trim();
    return sum;
  }
  // a - b for a >= b.
  friend Big operator-(const Big& a, const Big& b) {
    Big difference;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::int64_t d = std::int64_t{a.Limb(i)} - b.Limb(i) - borrow;
      borrow = d < 0 ? 1 : 0;
      if (d < 0) d += std::int64_t{1} << 32;
      difference.limbs_.push_back(static_cast<std::uint32_t>(d));
    }
    difference.Trim();
    return difference;
  }
  friend Big operator*(const Big& a, const Big& b) {
    Big product;
    product.limbs_.assign(a.limbs_.size() + b.limbs_.size() + 1, 0u);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size() || carry; ++j) {
        carry += std::uint64_t{product.limbs_[i + j]} + std::uint64_t{a.limbs_[i]} * b.Limb(j);
        product.limbs_[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
    }
    product.Trim();
    return product;
  }
  // floor(this / divisor), and whether anything was left.
  [[nodiscard]] Big DividedBy(std::uint64_t divisor, bool& remainder) const {
    Big quotient;
    quotient.limbs_.assign(limbs_.size(), 0u);
    unsigned __int128 rest = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      rest = (rest << 32) | limbs_[i];
      quotient.limbs_[i] = static_cast<std::uint32_t>(rest / divisor);
      rest %= divisor;
    }
    quotient.Trim();
    remainder = rest != 0;
    return quotient;
  }
  friend int Compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  [[nodiscard]] std::uint32_t Limb(std::size_t i) const {
    return i < limbs_.size() ? limbs_[i] : 0u;
  }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// An exact value: ±(magnitude + a little more when `inexact`) * 2^scale.
struct Exact {
  bool negative = false;
  Big magnitude;
  int scale = 0;
  bool inexact = false;
};

constexpr int kBias = 16383;
constexpr int kDenormalScale = -16445;  // the worth of a denormal's lowest bit

inline Exact ExactOf(ExtendedBits bits) {
  const int biased = bits.sign_exponent & 0x7FFF;
  return {(bits.sign_exponent & 0x8000) != 0, Big(bits.significand),
          (biased == 0 ? 1 : biased) - kBias - 63, false};
}

// The exact value rounded to the format as the x87 rounds: nearest, ties to even, a denormal
// below the normal range, infinity above it.
inline ExtendedBits Rounded(const Exact& value) {
  const std::uint16_t sign = value.negative ? 0x8000 : 0;
  if (value.magnitude.IsZero()) return {0, sign};
  const int length = value.magnitude.BitLength();
  const int leading = length - 1 + value.scale;
  // The place (in the magnitude) of the lowest bit kept.
  const int lowest = leading >= 1 - kBias ? length - 64 : kDenormalScale - value.scale;
  std::uint64_t kept = 0;
  bool round = false;
  bool sticky = value.inexact;
  if (lowest <= 0) {
    kept = value.magnitude.BitsFrom(0) << -lowest;
  } else {
    kept = lowest < length + 64 ? value.magnitude.BitsFrom(lowest) : 0;
    round = value.magnitude.Bit(lowest - 1);
    sticky = sticky || value.magnitude.AnyBelow(lowest - 1);
  }
  int exponent = leading;
  if (round && (sticky || (kept & 1u) != 0)) {
    ++kept;
    if (kept == 0) {
      kept = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  if (leading < 1 - kBias) {  // denormal, or the smallest normal after rounding up
    return {kept, static_cast<std::uint16_t>(sign | ((kept >> 63) != 0 ? 1 : 0))};
  }
  if (exponent + kBias >= 0x7FFF)
    return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};
  return {kept, static_cast<std::uint16_t>(sign | (exponent + kBias))};
}

inline Exact ExactSum(const Exact& a, const Exact& b) {
  const int scale = std::min(a.scale, b.scale);
  const Big x = a.magnitude.ShiftedLeft(a.scale - scale);
  const Big y = b.magnitude.ShiftedLeft(b.scale - scale);
  if (a.negative == b.negative) return {a.negative, x + y, scale, false};
  const int order = Compare(x, y);
  if (order == 0) return {false, Big(), scale, false};
  return order > 0 ? Exact{a.negative, x - y, scale, false}
                   : Exact{b.negative, y - x, scale, false};
}

}  // namespace vellumar::real_model
