// The program's sine and cosine: the integer arithmetic gives the x87's bits, and both stay
// within a unit or two of the last place of an exactly reduced sine, for arguments of every size.
#include "platform/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/real_literals.h"
#include "platform/stored_real.h"
#include "support/exact_trig.h"

namespace vellumar {
namespace {

// Stored reals of either sign spread over one octave, 2^octave to 2^(octave+1).
std::vector<ExtendedBits> ArgumentsOfOctave(int octave, int count, std::mt19937_64& random) {
  std::vector<ExtendedBits> arguments;
  for (int k = 0; k < count; ++k) {
    const std::uint64_t significand = (random() | extended_format::kLeadingBit);
    const ExtendedReal value = ExtendedReal::FromParts(k % 2 != 0, significand, octave);
    arguments.push_back(StoredReal::Round(value).value().bits());
  }
  return arguments;
}

// Integers p close to q * pi for the convergents p/q of pi, and their neighbours: their sines
// are the smallest a whole argument can have, where the reduction must keep every bit.
const std::vector<long double> kNearMultiplesOfPi = {
    355.0L,         103993.0L,        104348.0L,        208341.0L,       312689.0L,
    833719.0L,      1146408.0L,       4272943.0L,       5419351.0L,      80143857.0L,
    245850922.0L,   817696623.0L,     1881244168.0L,    6167950454.0L,   14885392687.0L,
    21053343141.0L, 1783366216531.0L, 1783366216530.0L, 3587785776203.0L};

// The largest difference in units of the last place of the exact value, for these arguments.
double WorstUlps(const std::vector<ExtendedBits>& arguments) {
  double worst = 0;
  for (const ExtendedBits bits : arguments) {
    const long double t = LongDoubleOfBits(bits);
    const long double exact[2] = {exact_trig::ExactSin(t), exact_trig::ExactCos(t)};
    const long double ours[2] = {ToLongDouble(SinOf<SoftExtendedReal>(bits)),
                                 ToLongDouble(CosOf<SoftExtendedReal>(bits))};
    for (int i = 0; i < 2; ++i) {
      int exponent = 0;
      std::frexp(exact[i], &exponent);
      const long double ulp = std::ldexp(1.0L, exponent - 64);
      worst = std::fmax(worst, static_cast<double>(std::fabs(ours[i] - exact[i]) / ulp));
    }
  }
  return worst;
}

// Sine and cosine alone and together, in integers and on the x87: all the same bits.
TEST(RealMath, IntegerArithmeticGivesTheX87sBitsForArgumentsOfEverySize) {
  std::mt19937_64 random(5);
  std::vector<ExtendedBits> arguments;
  for (int octave = -128; octave <= 126; ++octave) {
    const auto some = ArgumentsOfOctave(octave, 40, random);
    arguments.insert(arguments.end(), some.begin(), some.end());
  }
  for (const long double t : kNearMultiplesOfPi) arguments.push_back(Stored(t).value().bits());
  arguments.push_back(ExtendedBits{});
  arguments.push_back(StoredReal::kSmallestMagnitude.bits());
  arguments.push_back(StoredReal::kLargestMagnitude.bits());
  arguments.push_back((-StoredReal::kLargestMagnitude).bits());
  int mismatches = 0;
  for (const ExtendedBits bits : arguments) {
    const ExtendedBits sine = SinOf<SoftExtendedReal>(bits).bits();
    const ExtendedBits cosine = CosOf<SoftExtendedReal>(bits).bits();
    const auto both = SinCosOf<X87ExtendedReal>(bits);
    if (sine != SinOf<X87ExtendedReal>(bits).bits() ||
        cosine != CosOf<X87ExtendedReal>(bits).bits() || sine != both.sin.bits() ||
        cosine != both.cos.bits()) {
      if (++mismatches <= 5) ADD_FAILURE() << "t = " << bits;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << arguments.size();
}

TEST(RealMath, WithinTwoUnitsOfTheLastPlaceOfTheExactSine) {
  std::mt19937_64 random(17);
  for (int octave = -40; octave <= 126; ++octave) {
    SCOPED_TRACE(octave);
    EXPECT_LE(WorstUlps(ArgumentsOfOctave(octave, 200, random)), 2.0);
  }
  std::vector<ExtendedBits> near;
  for (const long double t : kNearMultiplesOfPi) {
    near.push_back(Stored(t).value().bits());
    near.push_back(Stored(-t).value().bits());
  }
  EXPECT_LE(WorstUlps(near), 2.0);
}

TEST(RealMath, TinyArgumentsAreTheirOwnSine) {
  for (const long double t : {0x1p-128L, -0x1p-100L, 0x1.23456789ap-40L, 0x1p-33L}) {
    SCOPED_TRACE(static_cast<double>(t));
    const StoredReal stored = Stored(t);
    EXPECT_EQ(ToLongDouble(Sin(stored)), ToLongDouble(stored.value()));
    EXPECT_EQ(ToLongDouble(Cos(stored)), 1.0L);
  }
  EXPECT_EQ(ToLongDouble(Sin(StoredReal{})), 0.0L);
  EXPECT_EQ(ToLongDouble(Cos(StoredReal{})), 1.0L);
}

TEST(RealMath, BeyondTheTableIsNoValue) {
  for (const long double t :
       {0x1p128L, -0x1p200L, HUGE_VALL, -HUGE_VALL, static_cast<long double>(NAN)}) {
    SCOPED_TRACE(static_cast<double>(t));
    EXPECT_TRUE(std::isnan(ToLongDouble(SinOf<SoftExtendedReal>(BitsOfLongDouble(t)))));
    EXPECT_TRUE(std::isnan(ToLongDouble(CosOf<X87ExtendedReal>(BitsOfLongDouble(t)))));
  }
}

TEST(RealMath, TrueSineOfAnArgumentThatWentWrong) {
  // 5SIN(400000000000000000X) at column 310, once as much as 24 rows off; the sine as an
  // independent long computation gives it.
  const long double t = 3875000000001867776.0L;
  EXPECT_NEAR(static_cast<double>(exact_trig::ExactSin(t)), -0.6498636605, 1e-10);
  EXPECT_NEAR(static_cast<double>(ToLongDouble(Sin(Stored(t)))), -0.6498636605, 1e-10);
}

}  // namespace
}  // namespace vellumar
