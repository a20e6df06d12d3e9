// The stored real's rounding and range, and the checked conversion to a 32-bit integer.
#include "platform/stored_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/real_literals.h"
#include "platform/run_time_failure.h"

namespace vellumar {
namespace {

// The failure a call raises, or none.
template <typename F>
std::optional<FailureNumber> FailureOf(F&& f) {
  try {
    f();
  } catch (const RunTimeFailure& failure) {
    return failure.number();
  }
  return std::nullopt;
}

constexpr long double kUlpAtOne = 0x1p-39L;  // the stored real's step just above 1
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

TEST(StoredRealRound, RoundsToFortyBitsWithHalvesAwayFromZero) {
  struct Case {
    long double in, out;
  };
  const std::vector<Case> cases = {
      {1.0L, 1.0L},
      {0.1L, 0x1.999999999ap-4L},  // 0.1 to 40 bits, the last one rounded up
      {1.0L + kUlpAtOne, 1.0L + kUlpAtOne},
      // An exact half between 1 (even) and 1 + ulp goes away from zero, not to even.
      {1.0L + kUlpAtOne / 2, 1.0L + kUlpAtOne},
      {-(1.0L + kUlpAtOne / 2), -(1.0L + kUlpAtOne)},
      {1.0L + kUlpAtOne * 3 / 2, 1.0L + 2 * kUlpAtOne},
      // Just below the half goes down.
      {1.0L + kUlpAtOne / 2 - 0x1p-63L, 1.0L},
      {-(1.0L + kUlpAtOne / 2 - 0x1p-63L), -1.0L},
      // A carry out of the significand moves to the next power of two.
      {2.0L - kUlpAtOne / 4, 2.0L},
      {0.015625L, 0.015625L},
      {3.0L * 0x1p100L, 3.0L * 0x1p100L},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToLongDouble(Stored(c.in).value()), c.out) << static_cast<double>(c.in);
  }
}

TEST(StoredRealRound, TinyValuesBecomeZeroAndNeverNegativeZero) {
  struct Case {
    long double in, out;
  };
  const long double smallest = ToLongDouble(StoredReal::kSmallestMagnitude);
  const std::vector<Case> cases = {
      {0.0L, 0.0L},
      {-0.0L, 0.0L},
      {smallest, smallest},
      {-smallest, -smallest},
      {smallest / 2, 0.0L},
      {-smallest / 2, 0.0L},
      {smallest * (1.0L - 0x1p-50L), smallest},  // rounds up into the range
      {-smallest * (1.0L - 0x1p-30L), 0.0L},
      {std::numeric_limits<long double>::denorm_min(), 0.0L},
      {-std::numeric_limits<long double>::denorm_min(), 0.0L},
  };
  for (const Case& c : cases) {
    const long double v = ToLongDouble(Stored(c.in).value());
    EXPECT_EQ(v, c.out) << static_cast<double>(c.in);
    if (v == 0.0L) {
      EXPECT_FALSE(std::signbit(v)) << static_cast<double>(c.in);
    }
  }
}

TEST(StoredRealRound, OverflowIs205AndNaNIs207) {
  const long double largest = ToLongDouble(StoredReal::kLargestMagnitude);
  const long double half_step = 0x1p86L;  // half the stored step at the largest magnitude
  struct Case {
    long double in;
    std::optional<FailureNumber> failure;
  };
  const std::vector<Case> cases = {
      {largest, std::nullopt},
      {-largest, std::nullopt},
      {largest + half_step - 0x1p63L, std::nullopt},  // rounds down to the largest
      {largest + half_step, FailureNumber::kFloatingPointOverflow},
      {-(largest + half_step), FailureNumber::kFloatingPointOverflow},
      {0x1p127L, FailureNumber::kFloatingPointOverflow},
      {1e300L, FailureNumber::kFloatingPointOverflow},
      {kInf, FailureNumber::kFloatingPointOverflow},
      {-kInf, FailureNumber::kFloatingPointOverflow},
      {kNaN, FailureNumber::kInvalidFloatingPointOperation},
      {-kNaN, FailureNumber::kInvalidFloatingPointOperation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { (void)Stored(c.in); }), c.failure) << static_cast<double>(c.in);
  }
  EXPECT_EQ(ToLongDouble(Stored(largest + half_step - 0x1p63L).value()), largest);
}

TEST(RoundToInt32, HalvesGoToEvenAndTheRangeIsChecked) {
  struct Case {
    long double in;
    std::optional<std::int32_t> out;  // none: failure 207
  };
  const std::vector<Case> cases = {
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-0.5L, 0},
      {-1.5L, -2},
      {-2.5L, -2},
      {0.49999999999L, 0},
      {-7.6L, -8},
      {2147483647.0L, 2147483647},
      {2147483647.4L, 2147483647},
      {2147483647.5L, std::nullopt},
      {2147483648.0L, std::nullopt},
      {2147483646.5L, 2147483646},
      {-2147483648.0L, -2147483648},
      {-2147483648.5L, -2147483648},  // the even neighbour is still in range
      {-2147483648.6L, std::nullopt},
      {-2147483649.0L, std::nullopt},
      {-2147483647.5L, -2147483648},
      {1e20L, std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::int32_t> got;
    const auto failure = FailureOf([&] { got = RoundToInt32(ToExtended(c.in)); });
    if (c.out) {
      EXPECT_EQ(got, c.out) << static_cast<double>(c.in);
      EXPECT_EQ(failure, std::nullopt) << static_cast<double>(c.in);
    } else {
      EXPECT_EQ(failure, FailureNumber::kInvalidFloatingPointOperation)
          << static_cast<double>(c.in);
    }
  }
}

TEST(RunTimeFailure, CarriesItsNumberAndReportLine) {
  const auto failure = FailureOf([] { RaiseFailure(FailureNumber::kHeapOverflow); });
  EXPECT_EQ(failure, FailureNumber::kHeapOverflow);
  EXPECT_EQ(FailureReportLine(FailureNumber::kFloatingPointOverflow),
            "Runtime error 205: floating point overflow");
  EXPECT_EQ(RunTimeFailure(FailureNumber::kDivisionByZero).exit_status(), 200);
}

}  // namespace
}  // namespace vellumar
