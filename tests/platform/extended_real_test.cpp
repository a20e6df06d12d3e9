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
#include "platform/real_model.h"
#include "platform/stored_real.h"

namespace vellumar {
namespace {

using real_model::Big;
using real_model::Exact;
using real_model::ExactOf;
using real_model::ExactSum;
using real_model::kBias;
using real_model::Rounded;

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
