// Sine and cosine: the argument reduced exactly with a table of the bits of 2/pi, then a
// polynomial in the extended arithmetic.
#include "platform/real_math.h"

#include <array>
#include <bit>
#include <cstdint>

namespace vellumar {

namespace {

using extended_format::kExponentBias;
using extended_format::kExponentMask;
using extended_format::kSignBit;

// The bits of 2/pi after the point, most significant first: 384 of them, enough to reduce any
// argument below 2^128 and keep 256 bits after its quadrant.
constexpr std::array<std::uint64_t, 6> kTwoOverPi = {0xa2f9836e4e441529, 0xfc2757d1f534ddc0,
                                                     0xdb6295993c439041, 0xfe5163abdebbc561,
                                                     0xb7246e3a424dd2e0, 0x06492eea09d1921c};
// floor(pi/2 * 2^127), and its 128 bits as two words.
constexpr std::uint64_t kHalfPiHigh = 0xc90fdaa22168c234;
constexpr std::uint64_t kHalfPiLow = 0xc4c6628b80dc1cd1;

// Below 0.75 (under pi/4) the argument is its own reduced argument: its exponent and
// significand.
constexpr int kNoReductionExponent = -1;
constexpr std::uint64_t kNoReductionSignificand = 0xc000000000000000;
// The table holds bits for arguments below 2^128.
constexpr int kLargestExponent = 127;

struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  const std::uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t middle =
      (low_low >> 32) + (high_low & 0xFFFFFFFFu) + (low_high & 0xFFFFFFFFu);
  return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFu)};
#endif
}

// a + b + carry, the carry out replacing the carry in.
std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, unsigned& carry) {
  const std::uint64_t partial = a + b;
  const unsigned first = partial < a ? 1u : 0u;
  const std::uint64_t sum = partial + carry;
  carry = first + (sum < partial ? 1u : 0u);
  return sum;
}

// Sixty-four bits of 2/pi from bit `first` on (bit 1 is the first after the point; the places
// before the point hold 0).
std::uint64_t TableWord(int first) {
  const int place = first - 1;
  if (place <= -64) return 0;
  if (place < 0) return kTwoOverPi[0] >> -place;
  const std::size_t word = static_cast<std::size_t>(place / 64);
  const int offset = place % 64;
  const std::uint64_t next = word + 1 < kTwoOverPi.size() ? kTwoOverPi[word + 1] : 0;
  return offset == 0 ? kTwoOverPi[word] : (kTwoOverPi[word] << offset) | (next >> (64 - offset));
}

// 256 bits as four words, most significant first.
using Words = std::array<std::uint64_t, 4>;

Words ShiftLeft(const Words& words, int places) {
  Words shifted{};
  const int whole = places / 64;
  const int bits = places % 64;
  for (int i = 0; i < 4; ++i) {
    const int from = i + whole;
    const std::uint64_t a = from < 4 ? words[from] : 0;
    const std::uint64_t b = from + 1 < 4 ? words[from + 1] : 0;
    shifted[i] = bits == 0 ? a : (a << bits) | (b >> (64 - bits));
  }
  return shifted;
}

// The place of the leading 1 (0 for the lowest bit of the last word), or -1 for zero.
int LeadingPlace(const Words& words) {
  for (int i = 0; i < 4; ++i) {
    if (words[i] != 0) return (3 - i) * 64 + 63 - std::countl_zero(words[i]);
  }
  return -1;
}

// The full product of two 128-bit numbers.
Words Multiply128(std::uint64_t a_high, std::uint64_t a_low, std::uint64_t b_high,
                  std::uint64_t b_low) {
  const Wide low_low = MultiplyWide(a_low, b_low);
  const Wide low_high = MultiplyWide(a_low, b_high);
  const Wide high_low = MultiplyWide(a_high, b_low);
  const Wide high_high = MultiplyWide(a_high, b_high);
  Words product;
  product[3] = low_low.low;
  unsigned first = 0;
  unsigned second = 0;
  product[2] = AddWithCarry(AddWithCarry(low_low.high, low_high.low, first), high_low.low, second);
  unsigned carry = first + second;
  unsigned third = 0;
  product[1] =
      AddWithCarry(AddWithCarry(low_high.high, high_low.high, carry), high_high.low, third);
  product[0] = high_high.high + carry + third;
  return product;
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
  // |t| * 2/pi = significand * 2^(exponent - 63) * 2/pi. Bits of 2/pi before place
  // exponent - 64 give multiples of 4 quarter turns and are left out; 256 bits from there on
  // give the quarter turns in the top two bits of the product and 254 bits of the fraction.
  const int first = exponent - 64;
  std::array<Wide, 4> parts;
  for (int i = 0; i < 4; ++i) parts[i] = MultiplyWide(significand, TableWord(first + 64 * i));
  Words product;
  product[3] = parts[3].low;
  unsigned carry = 0;
  product[2] = AddWithCarry(parts[3].high, parts[2].low, carry);
  product[1] = AddWithCarry(parts[2].high, parts[1].low, carry);
  product[0] = parts[1].high + parts[0].low + carry;

  unsigned quarter = static_cast<unsigned>(product[0] >> 62);
  // The fraction of a quarter turn, as a 256-bit fraction.
  Words fraction = ShiftLeft(product, 2);
  bool negative = false;
  if ((fraction[0] >> 63) != 0) {
    // Past half a quarter: the next quarter turn, less what is missing to it.
    ++quarter;
    negative = true;
    unsigned borrow = 1;
    for (int i = 3; i >= 0; --i) {
      const std::uint64_t flipped = ~fraction[i];
      fraction[i] = flipped + borrow;
      borrow = fraction[i] < flipped ? 1u : 0u;
    }
  }
  const int place = LeadingPlace(fraction);
  if (place < 0) return {quarter & 3u, Real{}, Real{}};
  // The fraction's leading 128 bits times pi/2 (both as fractions of their top bit): r is
  // this product's value with its lowest bit worth 2^(place - 510).
  const Words normal = ShiftLeft(fraction, 255 - place);
  const Words r = Multiply128(normal[0], normal[1], kHalfPiHigh, kHalfPiLow);
  const int scale = place - 510;
  const int r_place = LeadingPlace(r);
  const Words r_normal = ShiftLeft(r, 255 - r_place);
  const int rest_scale = scale - (255 - r_place);  // the worth of r_normal's lowest bit
  const Real high = Real::FromParts(negative, r_normal[0], 255 + rest_scale);
  // What the high part leaves: the next bits, as their own real.
  const Words rest = {0, r_normal[1], r_normal[2], r_normal[3]};
  const int rest_place = LeadingPlace(rest);
  if (rest_place < 0) return {quarter & 3u, high, Real{}};
  const Words rest_normal = ShiftLeft(rest, 255 - rest_place);
  const Real low = Real::FromParts(negative, rest_normal[0], rest_place + rest_scale);
  return {quarter & 3u, high, low};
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

enum class Wave { kSine, kCosine };

template <class Real>
Real WaveOf(Wave wave, ExtendedBits t) {
  const bool negative = (t.sign_exponent & kSignBit) != 0;
  const int biased = t.sign_exponent & kExponentMask;
  const int exponent = biased - kExponentBias;
  if (biased == kExponentMask || exponent > kLargestExponent) {
    // Beyond the table: no value, the x87's answer to an invalid operation.
    return Real::FromBits(
        {extended_format::kLeadingBit | extended_format::kQuietBit, kSignBit | kExponentMask});
  }
  const Real argument = Real::FromBits(t);
  if (biased == 0 || exponent < kNoReductionExponent ||
      (exponent == kNoReductionExponent && t.significand < kNoReductionSignificand)) {
    return wave == Wave::kSine ? SinOfReduced(argument, Real{}) : CosOfReduced(argument, Real{});
  }
  const Reduced<Real> reduced = Reduce<Real>(t.significand, exponent);
  // sin(|t|) and cos(|t|) from the quarter turns: sin, cos, -sin, -cos in turn.
  const unsigned phase = (reduced.quarter + (wave == Wave::kCosine ? 1u : 0u)) & 3u;
  Real value = (phase & 1u) == 0 ? SinOfReduced(reduced.high, reduced.low)
                                 : CosOfReduced(reduced.high, reduced.low);
  if ((phase & 2u) != 0) value = -value;
  // sin is odd, cos even.
  if (negative && wave == Wave::kSine) value = -value;
  return value;
}

}  // namespace

template <class Real>
Real SinOf(ExtendedBits t) {
  return WaveOf<Real>(Wave::kSine, t);
}

template <class Real>
Real CosOf(ExtendedBits t) {
  return WaveOf<Real>(Wave::kCosine, t);
}

template SoftExtendedReal SinOf<SoftExtendedReal>(ExtendedBits t);
template SoftExtendedReal CosOf<SoftExtendedReal>(ExtendedBits t);
#ifdef VELLUMAR_X87_EXTENDED
template X87ExtendedReal SinOf<X87ExtendedReal>(ExtendedBits t);
template X87ExtendedReal CosOf<X87ExtendedReal>(ExtendedBits t);
#endif

ExtendedReal Sin(StoredReal t) {
  return SinOf<ExtendedReal>(t.value().bits());
}

ExtendedReal Cos(StoredReal t) {
  return CosOf<ExtendedReal>(t.value().bits());
}

}  // namespace vellumar
