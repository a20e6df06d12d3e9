// The extended real in integers against an exact rational model and against the x87 itself:
// every rounding boundary (halfway points, ties, denormal results, overflow), the special
// values, comparisons and conversions.
#include "platform/extended_real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "platform/real_literals.h"
#include "platform/stored_real.h"

namespace vellumar {
namespace {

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

Exact ExactOf(ExtendedBits bits) {
  const int biased = bits.sign_exponent & 0x7FFF;
  return {(bits.sign_exponent & 0x8000) != 0, Big(bits.significand),
          (biased == 0 ? 1 : biased) - kBias - 63, false};
}

// The exact value rounded to the format as the x87 rounds: nearest, ties to even, a denormal
// below the normal range, infinity above it.
ExtendedBits Rounded(const Exact& value) {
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

Exact ExactSum(const Exact& a, const Exact& b) {
  const int scale = std::min(a.scale, b.scale);
  const Big x = a.magnitude.ShiftedLeft(a.scale - scale);
  const Big y = b.magnitude.ShiftedLeft(b.scale - scale);
  if (a.negative == b.negative) return {a.negative, x + y, scale, false};
  const int order = Compare(x, y);
  if (order == 0) return {false, Big(), scale, false};
  return order > 0 ? Exact{a.negative, x - y, scale, false}
                   : Exact{b.negative, y - x, scale, false};
}

ExtendedBits ModelAdd(ExtendedBits a, ExtendedBits b) {
  const Exact x = ExactOf(a);
  const Exact y = ExactOf(b);
  if (x.magnitude.IsZero() && y.magnitude.IsZero()) {
    return {0, static_cast<std::uint16_t>(x.negative && y.negative ? 0x8000 : 0)};
  }
  return Rounded(ExactSum(x, y));
}

ExtendedBits ModelMultiply(ExtendedBits a, ExtendedBits b) {
  const Exact x = ExactOf(a);
  const Exact y = ExactOf(b);
  return Rounded({x.negative != y.negative, x.magnitude * y.magnitude, x.scale + y.scale, false});
}

ExtendedBits ModelDivide(ExtendedBits a, ExtendedBits b) {
  const Exact x = ExactOf(a);
  const Exact y = ExactOf(b);
  bool remainder = false;
  // 128 more bits than the divisor has: far more than the 64 and the round bit.
  const Big quotient = x.magnitude.ShiftedLeft(128).DividedBy(b.significand, remainder);
  return Rounded({x.negative != y.negative, quotient, x.scale - y.scale - 128, remainder});
}

ExtendedBits Negated(ExtendedBits a) {
  return {a.significand, static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000)};
}

// Finite values with a normalised significand or a denormal one.
bool IsFiniteModelled(ExtendedBits a) {
  const int biased = a.sign_exponent & 0x7FFF;
  if (biased == 0x7FFF) return false;
  return biased == 0 ? (a.significand >> 63) == 0 : (a.significand >> 63) != 0;
}

using Soft = SoftExtendedReal;
using X87 = X87ExtendedReal;

struct Operands {
  long double a, b;
};

// Each operation on the pair: the integer arithmetic against the x87's bits, and (for finite
// operands) against the exact model.
void CheckAllOperations(ExtendedBits a, ExtendedBits b) {
  const Soft sa = Soft::FromBits(a), sb = Soft::FromBits(b);
  const X87 ha = X87::FromBits(a), hb = X87::FromBits(b);
  EXPECT_EQ((sa + sb).bits(), (ha + hb).bits()) << a << " + " << b;
  EXPECT_EQ((sa - sb).bits(), (ha - hb).bits()) << a << " - " << b;
  EXPECT_EQ((sa * sb).bits(), (ha * hb).bits()) << a << " * " << b;
  EXPECT_EQ((sa / sb).bits(), (ha / hb).bits()) << a << " / " << b;
  EXPECT_EQ(sa == sb, ha == hb) << a << " == " << b;
  EXPECT_EQ(sa < sb, ha < hb) << a << " < " << b;
  EXPECT_EQ(sa <= sb, ha <= hb) << a << " <= " << b;
  EXPECT_EQ(sa > sb, ha > hb) << a << " > " << b;
  EXPECT_EQ(sa >= sb, ha >= hb) << a << " >= " << b;
  if (!IsFiniteModelled(a) || !IsFiniteModelled(b)) return;
  EXPECT_EQ((sa + sb).bits(), ModelAdd(a, b)) << a << " + " << b;
  EXPECT_EQ((sa - sb).bits(), ModelAdd(a, Negated(b))) << a << " - " << b;
  EXPECT_EQ((sa * sb).bits(), ModelMultiply(a, b)) << a << " * " << b;
  if (b.significand != 0) {
    EXPECT_EQ((sa / sb).bits(), ModelDivide(a, b)) << a << " / " << b;
  }
}

constexpr long double kUlp = 0x1p-63L;  // a unit in the last place just above 1
constexpr long double kMax = std::numeric_limits<long double>::max();
constexpr long double kMinNormal = std::numeric_limits<long double>::min();
constexpr long double kDenormMin = std::numeric_limits<long double>::denorm_min();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

TEST(ExtendedReal, RoundingBoundariesAgreeWithTheModelAndTheX87) {
  const std::vector<Operands> kCases = {
      // Sums exactly halfway: to the even neighbour, down and up.
      {1.0L, kUlp / 2},
      {1.0L + kUlp, kUlp / 2},
      {-1.0L - kUlp, -kUlp / 2},
      // Just beside the half.
      {1.0L, kUlp / 2 + kUlp * kUlp},
      {1.0L, kUlp / 2 - kUlp * kUlp / 4},
      // Far below the last place, either side of the significand's edge.
      {1.0L, 0x1p-200L},
      {1.0L, -0x1p-200L},
      {0x1p100L, 0x1.8p-100L},
      // Cancellation, exact and with a borrow into the next binade.
      {1.0L + kUlp, -1.0L},
      {1.0L, -(1.0L - kUlp / 2)},
      {2.0L, -kUlp / 4},
      {1.5L, -1.5L},
      {-0.0L, -0.0L},
      {0.0L, -0.0L},
      // A carry out of the significand.
      {2.0L - kUlp, kUlp},
      {2.0L - kUlp, kUlp / 2},
      // Overflow, and the largest value rounding up to it at a tie.
      {kMax, kMax},
      {kMax, std::ldexp(1.0L, 16383 - 64)},
      {kMax, std::ldexp(1.0L, 16383 - 65)},
      {kMax, 2.0L},
      // Denormal results, products and quotients that fall into them, ties there.
      {kMinNormal, -kMinNormal * (1 - kUlp)},
      {kMinNormal, -kDenormMin},
      {kDenormMin, 0.5L},
      {kDenormMin, 0.75L},
      {kDenormMin, 1.5L},
      {kDenormMin * 3, 0.5L},
      {kMinNormal, 0x1p-30L},
      {0x1p-8000L, 0x1.fffffffffffffffep-8420L},
      {kMinNormal * (1 + kUlp), 1.0L - kUlp / 2},
      {kMinNormal * 0.75L, 1.0L / 3},
      // A denormal rounding up into the smallest normal.
      {kMinNormal - kDenormMin, 1.0L + kUlp},
      // Products at a tie: (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64.
      {1.0L + 0x1p-32L, 1.0L + 0x1p-32L},
      {1.0L + 0x1p-32L + kUlp, 1.0L + 0x1p-32L},
      // The stored reals whose product lies within 2^-64 of a stored halfway point.
      {1.0L + 0x1p-39L, 1.0L - 0x1p-40L},
      {1.000000000001L, 0.999999999999L},
      // Quotients.
      {1.0L, 3.0L},
      {2.0L, 3.0L},
      {1.0L, 1.0L - kUlp / 2},
      {1.0L - kUlp / 2, 1.0L},
      {kMax, 0.5L},
      {kMinNormal, 0x1p20L},
      {-5.0L, 0.0L},
      {0.0L, 0.0L},
      // Infinities and NaNs: the x87's answers, NaN operands and which of two comes out.
      {kInf, -kInf},
      {kInf, kInf},
      {kInf, 0.0L},
      {-kInf, 2.0L},
      {std::numeric_limits<long double>::quiet_NaN(), 1.0L},
      {2.0L, -std::numeric_limits<long double>::quiet_NaN()},
      {std::numeric_limits<long double>::signaling_NaN(), 1.0L},
      {LongDoubleOfBits({0xC000000000000001, 0x7FFF}),
       LongDoubleOfBits({0xC000000000000002, 0xFFFF})},
      {LongDoubleOfBits({0x8000000000000005, 0x7FFF}),
       LongDoubleOfBits({0xC000000000000001, 0x7FFF})},
  };
  for (const Operands& c : kCases) {
    const ExtendedBits a = BitsOfLongDouble(c.a);
    const ExtendedBits b = BitsOfLongDouble(c.b);
    CheckAllOperations(a, b);
    CheckAllOperations(b, a);
  }
}

// Significands of every kind of bit pattern; exponents near each other (ties, cancellation),
// far apart, near the ends of the range and among the denormals.
ExtendedBits RandomOperand(std::mt19937_64& random, int centre, int spread) {
  std::uint64_t significand = random();
  switch (random() % 4) {
    case 0:
      significand &= ~std::uint64_t{0} << (random() % 64);  // trailing zeros
      break;
    case 1:
      significand |= (std::uint64_t{1} << (random() % 64)) - 1;  // trailing ones
      break;
    default:
      break;
  }
  int exponent = centre + static_cast<int>(random() % (2 * spread + 1)) - spread;
  exponent = std::clamp(exponent, -kBias + 1, kBias);
  const bool negative = (random() & 1u) != 0;
  const std::uint16_t sign = negative ? 0x8000 : 0;
  if (exponent == -kBias + 1 && random() % 2 == 0) return {significand >> 1, sign};  // denormal
  return {significand | (std::uint64_t{1} << 63),
          static_cast<std::uint16_t>(sign | (exponent + kBias))};
}

TEST(ExtendedReal, RandomOperandsAgreeWithTheModelAndTheX87) {
  std::mt19937_64 random(64);
  const struct {
    int centre_a, centre_b, spread;
  } kRanges[] = {{0, 0, 2},         {0, 0, 70},         {0, 0, 200},
                 {16380, 16380, 4}, {16383, -5, 5},     {-16380, -16380, 3},
                 {-16382, 5, 5},    {-8200, -8200, 20}, {-16382, -16382, 0}};
  for (const auto& range : kRanges) {
    for (int i = 0; i < 400; ++i) {
      CheckAllOperations(RandomOperand(random, range.centre_a, range.spread),
                         RandomOperand(random, range.centre_b, range.spread));
    }
  }
}

TEST(ExtendedReal, ComparisonsOrderValuesAndZerosAndLeaveNaNsUnordered) {
  const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  const std::vector<Operands> kCases = {{1.0L, 1.0L + kUlp},
                                        {-1.0L, 1.0L},
                                        {0.0L, -0.0L},
                                        {kDenormMin, 0.0L},
                                        {-kDenormMin, 0.0L},
                                        {kInf, kMax},
                                        {-kInf, -kMax},
                                        {kNaN, 1.0L},
                                        {kNaN, kNaN},
                                        {2.0L, 2.0L},
                                        {kDenormMin, kMinNormal},
                                        {-2.0L, -3.0L}};
  for (const Operands& c : kCases) {
    CheckAllOperations(BitsOfLongDouble(c.a), BitsOfLongDouble(c.b));
    CheckAllOperations(BitsOfLongDouble(c.b), BitsOfLongDouble(c.a));
  }
  EXPECT_TRUE(Soft::FromInt(0) == -Soft::FromInt(0));
  EXPECT_FALSE(Soft::FromBits(BitsOfLongDouble(kNaN)) == Soft::FromBits(BitsOfLongDouble(kNaN)));
}

TEST(ExtendedReal, ConversionsFromIntegersAndPartsAreExact) {
  const std::int64_t kIntegers[] = {0,
                                    1,
                                    -1,
                                    2169,
                                    -2169,
                                    32,
                                    (std::int64_t{1} << 53) + 1,
                                    std::numeric_limits<std::int64_t>::max(),
                                    std::numeric_limits<std::int64_t>::min()};
  for (const std::int64_t n : kIntegers) {
    EXPECT_EQ(Soft::FromInt(n).bits(), BitsOfLongDouble(static_cast<long double>(n))) << n;
    EXPECT_EQ(X87::FromInt(n).bits(), BitsOfLongDouble(static_cast<long double>(n))) << n;
  }
  // The program's constants, as parts, against their long double literals.
  EXPECT_EQ(ToLongDouble(Soft::FromParts(false, 0xc90fdaa22168c235, 1)), 0xc.90fdaa22168c235p-2L);
  EXPECT_EQ(ToLongDouble(Soft::FromParts(false, 0xcccccccccccccccd, -5)), 0.05L);
  EXPECT_EQ(ToLongDouble(StoredReal::kLargestMagnitude), 0x1.fffffffffep126L);
  EXPECT_EQ(ToLongDouble(StoredReal::kSmallestMagnitude), 0x1p-128L);
  // Made at compile time on the x87 and at run time: the same bits.
  constexpr X87 kAtCompileTime = X87::FromParts(true, 0xb8ef1d2ab6399c7d, -19);
  EXPECT_EQ(kAtCompileTime.bits(), Soft::FromParts(true, 0xb8ef1d2ab6399c7d, -19).bits());
  // Negation and magnitude touch only the sign, also of a NaN.
  const ExtendedBits nan = BitsOfLongDouble(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_EQ((-Soft::FromBits(nan)).bits(), (-X87::FromBits(nan)).bits());
  EXPECT_EQ(Abs(-Soft::FromBits(nan)).bits(), Abs(-X87::FromBits(nan)).bits());
  EXPECT_EQ(Abs(Soft::FromInt(-3)).bits(), Soft::FromInt(3).bits());
}

TEST(ExtendedReal, AProductNearAStoredHalfwayPointIsRoundedTwice) {
  // A = 1 + 2^-39, B = 1 - 2^-40: A*B = 1 + 2^-40 - 2^-79 rounds to the halfway point
  // 1 + 2^-40 in extended precision, which storing takes away from zero, to 1 + 2^-39. Rounded
  // once, straight to 40 bits, it would be 1.
  const Soft a = ToExtended<Soft>(1.0L + 0x1p-39L);
  const Soft b = ToExtended<Soft>(1.0L - 0x1p-40L);
  EXPECT_EQ(ToLongDouble(a * b), 1.0L + 0x1p-40L);
  EXPECT_EQ(ToLongDouble(Stored(ToLongDouble(a * b)).value()), 1.0L + 0x1p-39L);
}

}  // namespace
}  // namespace vellumar
