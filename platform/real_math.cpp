// Sine and cosine: the argument reduced exactly with a table of the bits of 2/pi, then a
// polynomial in the extended arithmetic.
#include "platform/real_math.h"

#include <array>
#include <bit>
#include <cstdint>

#include "platform/wide_integer.h"

namespace vellumar {

namespace {

using extended_format::kExponentBias;
using extended_format::kExponentMask;
using extended_format::kSignBit;

// The bits of 2/pi after the point, most significant first: 384 of them, enough to reduce any
// argument below 2^128 and keep 256 bits after its quadrant; two words of the zeros before the
// point in front and one behind, so that every window of the reduction lies inside.
constexpr std::array<std::uint64_t, 9> kTwoOverPi = {0,
                                                     0,
                                                     0xa2f9836e4e441529,
                                                     0xfc2757d1f534ddc0,
                                                     0xdb6295993c439041,
                                                     0xfe5163abdebbc561,
                                                     0xb7246e3a424dd2e0,
                                                     0x06492eea09d1921c,
                                                     0};
constexpr int kTableZeroBits = 128;
// floor(pi/2 * 2^127), and its 128 bits as two words.
constexpr std::uint64_t kHalfPiHigh = 0xc90fdaa22168c234;
constexpr std::uint64_t kHalfPiLow = 0xc4c6628b80dc1cd1;

// Below 0.75 (under pi/4) the argument is its own reduced argument: its exponent and
// significand.
constexpr int kNoReductionExponent = -1;
constexpr std::uint64_t kNoReductionSignificand = 0xc000000000000000;
// The table holds bits for arguments below 2^128.
constexpr int kLargestExponent = 127;

using wide::Wide;

Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
  return wide::Multiply(a, b);
}

// a + b + carry, the carry out replacing the carry in.
std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, unsigned& carry) {
  const std::uint64_t partial = a + b;
  const unsigned first = partial < a ? 1u : 0u;
  const std::uint64_t sum = partial + carry;
  carry = first + (sum < partial ? 1u : 0u);
  return sum;
}

// Sixty-four bits of 2/pi from place `place` on, place 0 being the first bit after the point
// (places down to -128 lie before the point and hold 0).
std::uint64_t TableWord(int place) {
  const int padded = place + kTableZeroBits;
  const std::size_t word = static_cast<std::size_t>(padded >> 6);
  const int offset = padded & 63;
  const std::uint64_t high = kTwoOverPi[word];
  return offset == 0 ? high : (high << offset) | (kTwoOverPi[word + 1] >> (64 - offset));
}

// Both words of (high, low) moved `shift` places to the left (0 to 63), filled from `next`.
void ShiftPairLeft(std::uint64_t& high, std::uint64_t& low, std::uint64_t next, int shift) {
  if (shift == 0) return;
  high = (high << shift) | (low >> (64 - shift));
  low = (low << shift) | (next >> (64 - shift));
}

// |t| = r + k * pi/2: the quarter turns k (mod 4) and r, of magnitude at most pi/4, as a sum
// high + low of two extended reals, low below a unit in the last place of high.
template <class Real>
struct Reduced {
  unsigned quarter;
  Real high;
  Real low;
};

template <class Real>
Reduced<Real> Reduce(std::uint64_t significand, int exponent) {
  // |t| * 2/pi = significand * 2^(exponent - 63) * 2/pi. The bits of 2/pi before place
  // exponent - 65 give multiples of 4 quarter turns and are left out; 256 bits from there on
  // give the quarter turns in the top two bits of the product and 254 bits of the fraction.
  const int first = exponent - 65;
  const Wide part0 = MultiplyWide(significand, TableWord(first));
  const Wide part1 = MultiplyWide(significand, TableWord(first + 64));
  const Wide part2 = MultiplyWide(significand, TableWord(first + 128));
  const Wide part3 = MultiplyWide(significand, TableWord(first + 192));
  unsigned carry = 0;
  const std::uint64_t p3 = part3.low;
  const std::uint64_t p2 = AddWithCarry(part3.high, part2.low, carry);
  const std::uint64_t p1 = AddWithCarry(part2.high, part1.low, carry);
  const std::uint64_t p0 = part1.high + part0.low + carry;

  unsigned quarter = static_cast<unsigned>(p0 >> 62);
  // The fraction of a quarter turn, as 256 bits after the point.
  std::uint64_t f0 = (p0 << 2) | (p1 >> 62);
  std::uint64_t f1 = (p1 << 2) | (p2 >> 62);
  std::uint64_t f2 = (p2 << 2) | (p3 >> 62);
  std::uint64_t f3 = p3 << 2;
  const bool negative = (f0 >> 63) != 0;
  if (negative) {
    // Past half a quarter: the next quarter turn, less what is missing to it.
    ++quarter;
    f3 = ~f3 + 1;
    const unsigned borrow3 = f3 == 0 ? 1u : 0u;
    f2 = ~f2 + borrow3;
    const unsigned borrow2 = borrow3 != 0 && f2 == 0 ? 1u : 0u;
    f1 = ~f1 + borrow2;
    const unsigned borrow1 = borrow2 != 0 && f1 == 0 ? 1u : 0u;
    f0 = ~f0 + borrow1;
  }
  quarter &= 3u;
  // Its leading 128 bits, and how far below the point they start.
  int leading_zeros = 0;
  while (f0 == 0) {
    if ((f1 | f2 | f3) == 0) return {quarter, Real{}, Real{}};
    f0 = f1;
    f1 = f2;
    f2 = f3;
    f3 = 0;
    leading_zeros += 64;
  }
  const int shift = std::countl_zero(f0);
  ShiftPairLeft(f0, f1, f2, shift);
  leading_zeros += shift;

  // r = fraction * pi/2 = (f0, f1) * (half pi) * 2^(-255 - leading_zeros), the product's
  // leading bit at place 254 or 255; its top three words are enough.
  const Wide low_high = MultiplyWide(f1, kHalfPiHigh);
  const Wide high_low = MultiplyWide(f0, kHalfPiLow);
  const Wide high_high = MultiplyWide(f0, kHalfPiHigh);
  const Wide low_low = MultiplyWide(f1, kHalfPiLow);
  unsigned first_carry = 0;
  unsigned second_carry = 0;
  std::uint64_t r2 = AddWithCarry(AddWithCarry(low_low.high, low_high.low, first_carry),
                                  high_low.low, second_carry);
  unsigned middle_carry = first_carry + second_carry;
  unsigned third_carry = 0;
  std::uint64_t r1 = AddWithCarry(AddWithCarry(low_high.high, high_low.high, middle_carry),
                                  high_high.low, third_carry);
  std::uint64_t r0 = high_high.high + middle_carry + third_carry;
  int high_exponent = -leading_zeros;
  if ((r0 >> 63) == 0) {
    r0 = (r0 << 1) | (r1 >> 63);
    r1 = (r1 << 1) | (r2 >> 63);
    r2 <<= 1;
    --high_exponent;
  }
  const Real high = Real::FromParts(negative, r0, high_exponent);
  // What the high part leaves: the next bits, as their own real.
  int low_exponent = high_exponent - 64;
  if (r1 == 0) {
    if (r2 == 0) return {quarter, high, Real{}};
    r1 = r2;
    r2 = 0;
    low_exponent -= 64;
  }
  const int low_shift = std::countl_zero(r1);
  if (low_shift != 0) r1 = (r1 << low_shift) | (r2 >> (64 - low_shift));
  return {quarter, high, Real::FromParts(negative, r1, low_exponent - low_shift)};
}

template <class Real>
constexpr Real Coefficient(bool negative, std::uint64_t significand, int exponent) {
  return Real::FromParts(negative, significand, exponent);
}

// (-1)^k / (2k+1)! for k = 1 .. 9, to 64 bits: the Taylor series of sin to the 19th power,
// whose next term is below a thousandth of the last place for |r| <= pi/4.
template <class Real>
constexpr std::array<Real, 9> kSineTerms = {Coefficient<Real>(true, 0xaaaaaaaaaaaaaaab, -3),
                                            Coefficient<Real>(false, 0x8888888888888889, -7),
                                            Coefficient<Real>(true, 0xd00d00d00d00d00d, -13),
                                            Coefficient<Real>(false, 0xb8ef1d2ab6399c7d, -19),
                                            Coefficient<Real>(true, 0xd7322b3faa271c7f, -26),
                                            Coefficient<Real>(false, 0xb092309d43684be5, -33),
                                            Coefficient<Real>(true, 0xd73f9f399dc0f88f, -41),
                                            Coefficient<Real>(false, 0xca963b81856a5359, -49),
                                            Coefficient<Real>(true, 0x97a4da340a0ab926, -57)};
// (-1)^k / (2k)! for k = 1 .. 10.
template <class Real>
constexpr std::array<Real, 10> kCosineTerms = {Coefficient<Real>(true, 0x8000000000000000, -1),
                                               Coefficient<Real>(false, 0xaaaaaaaaaaaaaaab, -5),
                                               Coefficient<Real>(true, 0xb60b60b60b60b60b, -10),
                                               Coefficient<Real>(false, 0xd00d00d00d00d00d, -16),
                                               Coefficient<Real>(true, 0x93f27dbbc4fae397, -22),
                                               Coefficient<Real>(false, 0x8f76c77fc6c4bdaa, -29),
                                               Coefficient<Real>(true, 0xc9cba54603e4e906, -37),
                                               Coefficient<Real>(false, 0xd73f9f399dc0f88f, -45),
                                               Coefficient<Real>(true, 0xb413c31dcbecbbde, -53),
                                               Coefficient<Real>(false, 0xf2a15d201011283d, -62)};

template <class Real>
Real SinOfReduced(Real high, Real low) {
  const auto& terms = kSineTerms<Real>;
  const Real z = high * high;
  Real p = terms[terms.size() - 1];
  for (std::size_t i = terms.size() - 1; i-- > 0;) p = p * z + terms[i];
  // sin(high + low) = sin(high) + low * cos(high), cos(high) close to 1 - z/2.
  const Real half = Real::FromParts(false, extended_format::kLeadingBit, -1);
  const Real low_term = low - low * z * half;
  return high + ((high * z) * p + low_term);
}

template <class Real>
Real CosOfReduced(Real high, Real low) {
  const auto& terms = kCosineTerms<Real>;
  const Real z = high * high;
  Real p = terms[terms.size() - 1];
  for (std::size_t i = terms.size() - 1; i-- > 0;) p = p * z + terms[i];
  // cos(high + low) = cos(high) - low * sin(high).
  return Real::FromInt(1) + (z * p - low * high);
}

// Which of the two a caller wants: each costs its own polynomial, the reduction is shared.
enum Waves : unsigned { kSine = 1, kCosine = 2, kBoth = 3 };

template <class Real>
BasicSineCosine<Real> WavesOf(ExtendedBits t, unsigned wanted) {
  const bool negative = (t.sign_exponent & kSignBit) != 0;
  const int biased = t.sign_exponent & kExponentMask;
  const int exponent = biased - kExponentBias;
  if (biased == kExponentMask || exponent > kLargestExponent) {
    // Beyond the table: no value, the x87's answer to an invalid operation.
    const Real none = Real::FromBits(
        {extended_format::kLeadingBit | extended_format::kQuietBit, kSignBit | kExponentMask});
    return {none, none};
  }
  unsigned quarter = 0;
  Real high = Abs(Real::FromBits(t));
  Real low{};
  if (biased != 0 &&
      (exponent > kNoReductionExponent ||
       (exponent == kNoReductionExponent && t.significand >= kNoReductionSignificand))) {
    const Reduced<Real> reduced = Reduce<Real>(t.significand, exponent);
    quarter = reduced.quarter;
    high = reduced.high;
    low = reduced.low;
  }
  // sin(|t|) is sin r, cos r, -sin r, -cos r by the quarter turns; cos(|t|) a quarter on.
  const bool sine_from_cosine = (quarter & 1u) != 0;
  const bool want_sine = (wanted & kSine) != 0;
  const bool want_cosine = (wanted & kCosine) != 0;
  const bool need_sine = sine_from_cosine ? want_cosine : want_sine;
  const bool need_cosine = sine_from_cosine ? want_sine : want_cosine;
  const Real sine_r = need_sine ? SinOfReduced(high, low) : Real{};
  const Real cosine_r = need_cosine ? CosOfReduced(high, low) : Real{};
  BasicSineCosine<Real> result;
  result.sin = sine_from_cosine ? cosine_r : sine_r;
  result.cos = sine_from_cosine ? -sine_r : cosine_r;
  if ((quarter & 2u) != 0) {
    result.sin = -result.sin;
    result.cos = -result.cos;
  }
  // sin is odd, cos even.
  if (negative) result.sin = -result.sin;
  return result;
}

}  // namespace

template <class Real>
Real SinOf(ExtendedBits t) {
  return WavesOf<Real>(t, kSine).sin;
}

template <class Real>
Real CosOf(ExtendedBits t) {
  return WavesOf<Real>(t, kCosine).cos;
}

template <class Real>
BasicSineCosine<Real> SinCosOf(ExtendedBits t) {
  return WavesOf<Real>(t, kBoth);
}

template SoftExtendedReal SinOf<SoftExtendedReal>(ExtendedBits t);
template SoftExtendedReal CosOf<SoftExtendedReal>(ExtendedBits t);
template BasicSineCosine<SoftExtendedReal> SinCosOf<SoftExtendedReal>(ExtendedBits t);
#ifdef VELLUMAR_X87_EXTENDED
template X87ExtendedReal SinOf<X87ExtendedReal>(ExtendedBits t);
template X87ExtendedReal CosOf<X87ExtendedReal>(ExtendedBits t);
template BasicSineCosine<X87ExtendedReal> SinCosOf<X87ExtendedReal>(ExtendedBits t);
#endif

ExtendedReal Sin(StoredReal t) {
  return SinOf<ExtendedReal>(t.value().bits());
}

ExtendedReal Cos(StoredReal t) {
  return CosOf<ExtendedReal>(t.value().bits());
}

SineCosine SinCos(StoredReal t) {
  return SinCosOf<ExtendedReal>(t.value().bits());
}

}  // namespace vellumar
