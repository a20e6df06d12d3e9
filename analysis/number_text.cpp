// The short decimal texts of the analysis and the derivative formula.
#include "analysis/number_text.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vellumar {

namespace {

// Significant digits the real-to-text conversion keeps before the two decimals are cut.
constexpr std::size_t kSignificantDigits = 18;
constexpr std::size_t kDecimals = 2;
constexpr int kSignificandBitsOfExtended = 64;

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
// The largest powers of 5 and 2 whose product with a limb still fits 64 bits.
constexpr std::uint32_t kFivePower13 = 1'220'703'125;
constexpr int kFiveChunk = 13;
constexpr int kTwoChunk = 30;

// A non-negative whole number in base 10^9 limbs, lowest limb first.
using BigDecimal = std::vector<std::uint32_t>;

void MultiplyBy(BigDecimal& number, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : number) {
    const std::uint64_t product = limb * factor + carry;
    limb = static_cast<std::uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  while (carry != 0) {
    number.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
}

std::string DigitsOf(const BigDecimal& number) {
  std::string digits = std::to_string(number.back());
  for (std::size_t i = number.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(number[i]);
    digits.append(kLimbDigits - limb.size(), '0');
    digits += limb;
  }
  return digits;
}

// The exact decimal expansion of a finite magnitude: its digits and how many of them stand
// after the point. A long double is a whole number times a power of two, so the expansion ends.
struct DecimalExpansion {
  std::string digits;  // no leading zeros, "0" for zero
  std::size_t fraction_digits = 0;
};

DecimalExpansion ExactDecimal(long double magnitude) {
  if (magnitude == 0.0L) return {"0", 0};
  int exponent = 0;
  const long double fraction = std::frexp(magnitude, &exponent);
  const auto significand =
      static_cast<std::uint64_t>(std::ldexp(fraction, kSignificandBitsOfExtended));
  int power = exponent - kSignificandBitsOfExtended;
  BigDecimal number;
  for (std::uint64_t rest = significand; rest != 0; rest /= kLimbBase) {
    number.push_back(static_cast<std::uint32_t>(rest % kLimbBase));
  }
  DecimalExpansion result;
  if (power >= 0) {
    for (; power >= kTwoChunk; power -= kTwoChunk)
      MultiplyBy(number, std::uint64_t{1} << kTwoChunk);
    MultiplyBy(number, std::uint64_t{1} << power);
  } else {
    // m / 2^k is m * 5^k / 10^k.
    result.fraction_digits = static_cast<std::size_t>(-power);
    int k = -power;
    for (; k >= kFiveChunk; k -= kFiveChunk) MultiplyBy(number, kFivePower13);
    std::uint64_t rest_power = 1;
    for (; k > 0; --k) rest_power *= 5;
    MultiplyBy(number, rest_power);
  }
  result.digits = DigitsOf(number);
  return result;
}

// Adds one unit in the last place of a digit string; true when it grew by a leading 1.
bool IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Rounds the expansion to kSignificantDigits, to nearest with ties to even.
void RoundToSignificantDigits(DecimalExpansion& number) {
  if (number.digits.size() <= kSignificantDigits) return;
  const std::size_t cut = number.digits.size() - kSignificantDigits;
  const char first_cut = number.digits[kSignificantDigits];
  const bool rest_zero =
      number.digits.find_first_not_of('0', kSignificantDigits + 1) == std::string::npos;
  std::string kept = number.digits.substr(0, kSignificantDigits);
  const bool odd = ((kept.back() - '0') % 2) != 0;
  if (first_cut > '5' || (first_cut == '5' && (!rest_zero || odd))) {
    // A carry out of 99..9 adds a leading 1; the places of the kept digits stay the same.
    IncrementDigits(kept);
  }
  // The cut places become zeros where they stood left of the point, and vanish right of it.
  if (number.fraction_digits >= cut) {
    number.fraction_digits -= cut;
  } else {
    kept.append(cut - number.fraction_digits, '0');
    number.fraction_digits = 0;
  }
  number.digits = kept;
}

// The magnitude as "<integer part>.<two decimals>", the third decimal rounding away from zero.
std::string FixedTwoDecimals(DecimalExpansion number) {
  // Pad so that there are at least three fraction digits and one integer digit.
  if (number.fraction_digits < kDecimals + 1) {
    number.digits.append(kDecimals + 1 - number.fraction_digits, '0');
    number.fraction_digits = kDecimals + 1;
  }
  if (number.digits.size() <= number.fraction_digits) {
    number.digits.insert(0, number.fraction_digits + 1 - number.digits.size(), '0');
  }
  const std::size_t point = number.digits.size() - number.fraction_digits;
  std::string kept = number.digits.substr(0, point + kDecimals);
  if (number.digits[point + kDecimals] >= '5') IncrementDigits(kept);
  const std::size_t kept_point = kept.size() - kDecimals;
  std::string whole = kept.substr(0, kept_point);
  const std::size_t first_nonzero = whole.find_first_not_of('0');
  whole = first_nonzero == std::string::npos ? "0" : whole.substr(first_nonzero);
  return whole + "." + kept.substr(kept_point);
}

constexpr Cp866String kCosOuter{u8"COS("};
constexpr Cp866String kSinOuter{u8"SIN("};
constexpr Cp866String kOverCosSquared{u8"/COS^2("};
constexpr Cp866String kOverSinSquared{u8"/SIN^2("};

}  // namespace

Text FormatReal(StoredReal value) {
  const long double v = value.value();
  DecimalExpansion expansion = ExactDecimal(std::fabs(v));
  RoundToSignificantDigits(expansion);
  Text text = FixedTwoDecimals(expansion);
  if (v < 0.0L) text.insert(text.begin(), '-');
  const bool whole = static_cast<long double>(RoundToInt32(v)) == v;
  if (whole) {
    text.resize(text.size() - (kDecimals + 1));
  } else if (text.back() == '0') {
    text.pop_back();
  }
  return text;
}

Text BuildDerivativeText(FunctionKind kind, StoredReal a, StoredReal b, StoredReal c) {
  std::string_view outer;
  long double coefficient = 0.0L;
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
  if (unit_coefficient_elided) {
    if (k.value() == 1.0L) {
      result.clear();
    } else if (k.value() == -1.0L) {
      result = "-";
    }
  }
  result += outer;

  Text argument = FormatReal(b);
  if (b.value() == 1.0L) {
    argument.clear();
  } else if (b.value() == -1.0L) {
    argument = "-";
  }
  result += argument;
  result += 'X';

  Text constant = FormatReal(c);
  if (c.value() > 0.0L) {
    constant.insert(constant.begin(), '+');
  } else if (c.value() == 0.0L) {
    constant.clear();
  }
  result += constant;
  result += ')';
  return result;
}

}  // namespace vellumar
