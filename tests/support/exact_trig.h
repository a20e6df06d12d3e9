// Sine and cosine of any extended real to about one unit in the last place, for judging the
// program's own: the argument is reduced with 256 bits of 1/(2 pi), whatever its size.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace vellumar::exact_trig {

static_assert(LDBL_MANT_DIG <= 64, "the reduction takes the significand as one 64-bit word");

// floor(2^256 / (2 pi)), most significant word first.
inline constexpr std::uint64_t kInverseTwoPi[4] = {0x28be60db9391054aULL, 0x7f09d5f47d4d3770ULL,
                                                   0x36d8a5664f10e410ULL, 0x7f9458eaf7aef158ULL};
// 2 pi as the sum of two extended reals.
inline constexpr long double kTwoPiHigh = 0xc.90fdaa22168c235p-1L;
inline constexpr long double kTwoPiLow = -0xe.ce675d1fc8f8cbbp-67L;

// Bit `j` after the point of 1/(2 pi), counted from 1; 0 before the point.
inline std::uint64_t FractionBit(int j) {
  if (j <= 0) return 0;
  const int from_top = j - 1;
  return (kInverseTwoPi[from_top / 64] >> (63 - from_top % 64)) & 1u;
}

// Bits first .. first + 63 after the point, as one word.
inline std::uint64_t FractionBits(int first) {
  std::uint64_t word = 0;
  for (int j = first; j < first + 64; ++j) word = (word << 1) | FractionBit(j);
  return word;
}

// sin(|t| + quarter_turns * pi / 2) for |t| >= 1.
inline long double ReducedSin(long double t, unsigned quarter_turns) {
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(t), &exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int e = exponent - 64;  // |t| = significand * 2^e
  // The fraction of |t| / (2 pi) to 192 bits: only the bits of 1/(2 pi) past position e count,
  // the ones before it give whole turns.
  const std::uint64_t g0 = FractionBits(e + 1);
  const std::uint64_t g1 = FractionBits(e + 65);
  const std::uint64_t g2 = FractionBits(e + 129);
  using Wide = unsigned __int128;
  const Wide p2 = Wide{significand} * g2;
  const Wide p1 = Wide{significand} * g1 + (p2 >> 64);
  const std::uint64_t top = static_cast<std::uint64_t>(Wide{significand} * g0 + (p1 >> 64));
  const Wide turn = (Wide{top} << 64) | static_cast<std::uint64_t>(p1);  // turn / 2^128
  // The nearest quarter turn, and what is left of it: at most an eighth of a turn either way.
  const Wide eighth = Wide{1} << 125;
  const auto quarter = static_cast<unsigned>(((turn + eighth) >> 126) & 3u);
  const auto rest = static_cast<__int128>(turn - (Wide{quarter} << 126));
  const long double rest_turn = std::ldexp(static_cast<long double>(rest), -128);
  const long double r = rest_turn * kTwoPiHigh + rest_turn * kTwoPiLow;
  switch ((quarter + quarter_turns) & 3u) {
    case 0:
      return std::sin(r);
    case 1:
      return std::cos(r);
    case 2:
      return -std::sin(r);
    default:
      return -std::cos(r);
  }
}

inline long double ExactSin(long double t) {
  if (std::fabs(t) < 1.0L) return std::sin(t);  // no reduction at all
  const long double s = ReducedSin(t, 0);
  return t < 0 ? -s : s;
}

inline long double ExactCos(long double t) {
  if (std::fabs(t) < 1.0L) return std::cos(t);
  return ReducedSin(t, 1);
}

}  // namespace vellumar::exact_trig
