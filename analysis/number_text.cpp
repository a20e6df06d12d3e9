// The short decimal texts of the analysis and the derivative formula.
#include "analysis/number_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/number_text_internal.h"

namespace vellumar {

namespace {

// Significant digits the real-to-text conversion keeps before the two decimals are cut.
constexpr std::size_t kSignificantDigits = 18;
constexpr std::size_t kDecimals = 2;
constexpr int kSignificandBitsOfExtended = 64;

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
// Powers of 5 and 2 small enough that a limb times one, plus the carry, fits 64 bits.
constexpr std::uint32_t kFivePower13 = 1'220'703'125;
constexpr int kFiveChunk = 13;
constexpr int kTwoChunk = 30;
// A stored real is at least 2^-128 and below 2^128, so its 64-bit significand times 5^192
// (or times 2^64) has at most 155 digits: 18 limbs hold it.
constexpr std::size_t kMaxLimbs = 18;
constexpr std::size_t kMaxDigits = kMaxLimbs * kLimbDigits;

// The exact decimal expansion of a finite magnitude: digits[0..count) with `fraction_digits`
// of them after the point. An extended real is a whole number times a power of two, so the
// expansion ends. After rounding, fraction_digits may go below 0: that many zeros follow.
struct DecimalExpansion {
  std::array<char, kMaxDigits + 1> digits{};
  int count = 0;
  int fraction_digits = 0;
};

// A whole number in base 10^9 limbs, lowest limb first.
struct BigDecimal {
  std::array<std::uint32_t, kMaxLimbs> limbs{};
  std::size_t size = 0;

  void MultiplyBy(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t product = limbs[i] * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase)
      limbs.at(size++) = static_cast<std::uint32_t>(carry % kLimbBase);
  }
};

// The magnitude of a stored real: a normal extended real, or zero.
DecimalExpansion ExactDecimal(ExtendedBits magnitude) {
  DecimalExpansion result;
  const std::uint64_t significand = magnitude.significand;
  if (significand == 0) {
    result.digits[0] = '0';
    result.count = 1;
    return result;
  }
  // significand * 2^power
  int power = (magnitude.sign_exponent & extended_format::kExponentMask) -
              extended_format::kExponentBias - (kSignificandBitsOfExtended - 1);
  BigDecimal number;
  for (std::uint64_t rest = significand; rest != 0; rest /= kLimbBase) {
    number.limbs[number.size++] = static_cast<std::uint32_t>(rest % kLimbBase);
  }
  if (power >= 0) {
    for (; power >= kTwoChunk; power -= kTwoChunk) number.MultiplyBy(std::uint64_t{1} << kTwoChunk);
    number.MultiplyBy(std::uint64_t{1} << power);
  } else {
    // m / 2^k is m * 5^k / 10^k.
    result.fraction_digits = -power;
    int k = -power;
    for (; k >= kFiveChunk; k -= kFiveChunk) number.MultiplyBy(kFivePower13);
    std::uint64_t rest_power = 1;
    for (; k > 0; --k) rest_power *= 5;
    number.MultiplyBy(rest_power);
  }
  // Highest limb without leading zeros, the others with all nine digits.
  char* out = result.digits.data();
  std::uint32_t top = number.limbs[number.size - 1];
  char top_digits[kLimbDigits];
  int top_count = 0;
  do {
    top_digits[top_count++] = static_cast<char>('0' + top % 10);
    top /= 10;
  } while (top != 0);
  while (top_count > 0) *out++ = top_digits[--top_count];
  for (std::size_t i = number.size - 1; i-- > 0;) {
    std::uint32_t limb = number.limbs[i];
    for (int d = kLimbDigits - 1; d >= 0; --d) {
      out[d] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    out += kLimbDigits;
  }
  result.count = static_cast<int>(out - result.digits.data());
  return result;
}

// Adds one unit in the last place of digits[0..count); a carry out of the first digit puts a
// new 1 in front (the buffer has room for it).
void IncrementDigits(char* digits, int& count) {
  for (int i = count; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  for (int i = count; i > 0; --i) digits[i] = digits[i - 1];
  digits[0] = '1';
  ++count;
}

// Rounds the expansion to kSignificantDigits, to nearest with ties to even.
void RoundToSignificantDigits(DecimalExpansion& number) {
  constexpr int kKept = static_cast<int>(kSignificantDigits);
  if (number.count <= kKept) return;
  char* digits = number.digits.data();
  const char first_cut = digits[kKept];
  bool rest_zero = true;
  for (int i = kKept + 1; i < number.count && rest_zero; ++i) rest_zero = digits[i] == '0';
  const bool odd = ((digits[kKept - 1] - '0') % 2) != 0;
  number.fraction_digits -= number.count - kKept;
  number.count = kKept;
  if (first_cut > '5' || (first_cut == '5' && (!rest_zero || odd))) {
    // A carry out of 99..9 adds a leading 1; the places of the kept digits stay the same.
    IncrementDigits(digits, number.count);
  }
}

// The digit at `place` (0 the units, 1 the first decimal, -1 the tens), 0 beyond the digits.
char DigitAt(const DecimalExpansion& number, int place) {
  const int index = number.count - number.fraction_digits + place - 1;
  return index >= 0 && index < number.count ? number.digits[static_cast<std::size_t>(index)] : '0';
}

// The magnitude as "<integer part>.<two decimals>", the first cut digit rounding away from zero.
Text FixedTwoDecimals(const DecimalExpansion& number) {
  constexpr int kPlaces = static_cast<int>(kDecimals);
  const int whole_digits = std::max(number.count - number.fraction_digits, 1);
  std::array<char, kMaxDigits + 2> kept{};
  int count = 0;
  for (int place = 1 - whole_digits; place <= kPlaces; ++place) {
    kept[static_cast<std::size_t>(count++)] = DigitAt(number, place);
  }
  if (DigitAt(number, kPlaces + 1) >= '5') IncrementDigits(kept.data(), count);
  // The integer part without leading zeros, but at least one digit.
  int skip = 0;
  while (skip < count - kPlaces - 1 && kept[static_cast<std::size_t>(skip)] == '0') ++skip;
  Text text(kept.data() + skip, static_cast<std::size_t>(count - kPlaces - skip));
  text += '.';
  text.append(kept.data() + count - kPlaces, kDecimals);
  return text;
}

constexpr Cp866String kCosOuter{u8"COS("};
constexpr Cp866String kSinOuter{u8"SIN("};
constexpr Cp866String kOverCosSquared{u8"/COS^2("};
constexpr Cp866String kOverSinSquared{u8"/SIN^2("};

}  // namespace

namespace number_text_internal {

std::string RoundedToSignificantDigits(std::string_view digits) {
  DecimalExpansion number;
  number.count = static_cast<int>(std::min(digits.size(), kMaxDigits));
  std::copy_n(digits.begin(), number.count, number.digits.begin());
  RoundToSignificantDigits(number);
  return std::string(number.digits.data(), static_cast<std::size_t>(number.count));
}

}  // namespace number_text_internal

Text FormatReal(StoredReal value) {
  const ExtendedReal v = value.value();
  DecimalExpansion expansion = ExactDecimal(v.bits());
  RoundToSignificantDigits(expansion);
  Text text = FixedTwoDecimals(expansion);
  if (v < ExtendedReal{}) text.insert(text.begin(), '-');
  const bool whole = ExtendedReal::FromInt(RoundToInt32(v)) == v;
  if (whole) {
    text.resize(text.size() - (kDecimals + 1));
  } else if (text.back() == '0') {
    text.pop_back();
  }
  return text;
}

Text BuildDerivativeText(FunctionKind kind, StoredReal a, StoredReal b, StoredReal c) {
  std::string_view outer;
  ExtendedReal coefficient;
  bool unit_coefficient_elided = false;
  switch (kind) {
    case FunctionKind::kSin:
      coefficient = a.value() * b.value();
      outer = kCosOuter;
      unit_coefficient_elided = true;
      break;
    case FunctionKind::kCos:
      coefficient = (-a.value()) * b.value();
      outer = kSinOuter;
      unit_coefficient_elided = true;
      break;
    case FunctionKind::kTg:
      coefficient = a.value() * b.value();
      outer = kOverCosSquared;
      break;
    case FunctionKind::kCtg:
      coefficient = (-a.value()) * b.value();
      outer = kOverSinSquared;
      break;
    default:
      return Text{};
  }
  const StoredReal k = StoredReal::Round(coefficient);
  Text result = FormatReal(k);
  const ExtendedReal one = ExtendedReal::FromInt(1);
  if (unit_coefficient_elided) {
    if (k.value() == one) {
      result.clear();
    } else if (k.value() == -one) {
      result = "-";
    }
  }
  result += outer;

  Text argument = FormatReal(b);
  if (b.value() == one) {
    argument.clear();
  } else if (b.value() == -one) {
    argument = "-";
  }
  result += argument;
  result += 'X';

  Text constant = FormatReal(c);
  if (c.value() > ExtendedReal{}) {
    constant.insert(constant.begin(), '+');
  } else if (c.value() == ExtendedReal{}) {
    constant.clear();
  }
  result += constant;
  result += ')';
  return result;
}

}  // namespace vellumar
