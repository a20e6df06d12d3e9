// Rounding to the stored real and the checked conversion to a 32-bit integer.
#include "platform/stored_real.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/run_time_failure.h"

namespace vellumar {

namespace {

// The plotter rounds twice per sample, so the x87 case works on the bits directly.
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))

struct ExtendedBits {
  std::uint64_t significand;  // explicit leading bit 63
  std::uint16_t sign_exponent;
};

constexpr int kExponentBias = 16383;
constexpr std::uint16_t kExponentMask = 0x7FFF;
constexpr int kDroppedBits = 64 - StoredReal::kSignificandBits;
constexpr std::uint64_t kHalfUnit = std::uint64_t{1} << (kDroppedBits - 1);
constexpr std::uint64_t kKeptMask = ~((std::uint64_t{1} << kDroppedBits) - 1);
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;
// 2^-128 and (2 - 2^-39) * 2^126 as unbiased exponents of the leading bit.
constexpr int kSmallestExponent = -128;
constexpr int kLargestExponent = 126;

long double RoundBits(long double value) {
  ExtendedBits bits{};
  std::memcpy(&bits, &value, 10);
  const int biased = bits.sign_exponent & kExponentMask;
  if (biased == kExponentMask) {
    RaiseFailure((bits.significand << 1) != 0 ? FailureNumber::kInvalidFloatingPointOperation
                                              : FailureNumber::kFloatingPointOverflow);
  }
  if ((bits.significand & kLeadingBit) == 0) return 0.0L;  // zero or far below 2^-128
  int exponent = biased - kExponentBias;
  // Halves away from zero: add half a unit of the 40th bit to the magnitude, then cut.
  std::uint64_t significand = bits.significand + kHalfUnit;
  if (significand < bits.significand) {  // carried out of bit 63
    significand = kLeadingBit;
    ++exponent;
  } else {
    significand &= kKeptMask;
  }
  if (exponent > kLargestExponent) RaiseFailure(FailureNumber::kFloatingPointOverflow);
  if (exponent < kSmallestExponent) return 0.0L;
  bits.significand = significand;
  bits.sign_exponent =
      static_cast<std::uint16_t>((bits.sign_exponent & 0x8000) | (exponent + kExponentBias));
  long double result = 0.0L;
  std::memcpy(&result, &bits, 10);
  return result;
}

#else

long double RoundBits(long double value) {
  if (std::isnan(value)) RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  if (std::isinf(value)) RaiseFailure(FailureNumber::kFloatingPointOverflow);
  if (value == 0.0L) return 0.0L;
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);  // 0.5 <= |fraction| < 1
  // std::round takes halves away from zero, which is how the stored format rounds.
  const long double significand = std::round(std::ldexp(fraction, StoredReal::kSignificandBits));
  const long double rounded = std::ldexp(significand, exponent - StoredReal::kSignificandBits);
  const long double magnitude = std::fabs(rounded);
  if (magnitude > StoredReal::kLargestMagnitude) {
    RaiseFailure(FailureNumber::kFloatingPointOverflow);
  }
  if (magnitude < StoredReal::kSmallestMagnitude) return 0.0L;
  return rounded;
}

#endif

// A natural number of any size, for the few exact comparisons of a decimal with a real.
class Natural {
 public:
  explicit Natural(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  void ShiftLeft(int bits) {
    if (limbs_.empty() || bits <= 0) return;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
    const int rest = bits % 32;
    if (rest == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint32_t next = limb >> (32 - rest);
      limb = (limb << rest) | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  friend int Compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;  // least significant first
};

constexpr int kHalfwayBits = StoredReal::kSignificandBits + 1;

// True when the real lies exactly halfway between two neighbouring stored reals (within their
// range): its significand to 41 bits is whole and odd. Gives that significand and its exponent.
bool IsStoredHalfway(long double value, std::uint64_t& significand, int& exponent) {
  const long double magnitude = std::fabs(value);
  if (!(magnitude >= StoredReal::kSmallestMagnitude / 2 &&
        magnitude <= StoredReal::kLargestMagnitude * 2)) {
    return false;
  }
  int binary_exponent = 0;
  const long double scaled = std::ldexp(std::frexp(magnitude, &binary_exponent), kHalfwayBits);
  if (scaled != std::floor(scaled) || std::fmod(scaled, 2.0L) != 1.0L) return false;
  significand = static_cast<std::uint64_t>(scaled);
  exponent = binary_exponent - kHalfwayBits;
  return true;
}

// Compares the magnitude of the decimal with significand * 2^exponent, exactly.
int CompareDecimal(std::string_view decimal, std::uint64_t significand, int exponent) {
  constexpr std::uint32_t kTen = 10;
  Natural digits(0);
  Natural binary(significand);
  bool after_point = false;
  for (const char ch : decimal) {
    if (ch == '.') {
      after_point = true;
    } else if (ch >= '0' && ch <= '9') {
      digits.MultiplyAdd(kTen, static_cast<std::uint32_t>(ch - '0'));
      if (after_point) binary.MultiplyAdd(kTen, 0);  // both sides times 10 per decimal
    }
  }
  if (exponent < 0) {
    digits.ShiftLeft(-exponent);
  } else {
    binary.ShiftLeft(exponent);
  }
  return Compare(digits, binary);
}

}  // namespace

StoredReal StoredReal::FromDecimal(std::string_view decimal) {
  // The nearest extended reading, then one rounding to 40 bits, would round twice: a decimal a
  // little below a halfway point can read as the halfway point itself and then go up. Only such
  // a reading is in doubt; the exact decimal decides which side of it the number lies on.
  const std::string text(decimal);
  long double reading = std::strtold(text.c_str(), nullptr);
  std::uint64_t significand = 0;
  int exponent = 0;
  if (IsStoredHalfway(reading, significand, exponent) &&
      CompareDecimal(decimal, significand, exponent) < 0) {
    reading = std::nextafter(reading, 0.0L);
  }
  return Round(reading);
}

StoredReal StoredReal::Round(long double value) {
  StoredReal result;
  // Adding 0 turns -0 into 0: the format has no negative zero.
  result.value_ = RoundBits(value) + 0.0L;
  return result;
}

std::int32_t RoundToInt32(long double value) {
  // Halves to even, as the FPU's default rounding does; the limits are where that rounding
  // still lands inside 32 bits (-2^31 - 0.5 goes to the even -2^31, 2^31 - 0.5 to 2^31).
  if (!(value >= -2147483648.5L && value < 2147483647.5L)) {
    RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  }
  return static_cast<std::int32_t>(std::lrint(value));
}

}  // namespace vellumar
