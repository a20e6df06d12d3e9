// Rounding to the stored real and the checked conversion to a 32-bit integer.
#include "platform/stored_real.h"

#include <cmath>

#include "platform/run_time_failure.h"

namespace vellumar {

StoredReal StoredReal::Round(long double value) {
  if (std::isnan(value)) RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  if (std::isinf(value)) RaiseFailure(FailureNumber::kFloatingPointOverflow);
  StoredReal result;
  if (value == 0.0L) return result;  // also turns -0 into 0: the format has no negative zero
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);  // 0.5 <= |fraction| < 1
  // std::round takes halves away from zero, which is how the stored format rounds.
  const long double significand = std::round(std::ldexp(fraction, kSignificandBits));
  const long double rounded = std::ldexp(significand, exponent - kSignificandBits);
  const long double magnitude = std::fabs(rounded);
  if (magnitude > kLargestMagnitude) RaiseFailure(FailureNumber::kFloatingPointOverflow);
  if (magnitude < kSmallestMagnitude) return result;
  result.value_ = rounded;
  return result;
}

std::int32_t RoundToInt32(long double value) {
  // Halves to even, as the FPU's default rounding does.
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) {
    RaiseFailure(FailureNumber::kInvalidFloatingPointOperation);
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace vellumar
