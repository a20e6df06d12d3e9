// Rounding to the stored real and the checked conversion to a 32-bit integer.
#include "platform/stored_real.h"

#include <cfloat>
#include <cmath>
#include <cstring>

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

}  // namespace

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
