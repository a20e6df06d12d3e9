// The stored real's rounding and range, and the checked conversion to a 32-bit integer.
#include "platform/stored_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/real_literals.h"
#include "platform/real_model.h"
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

// The stored real of an exact value by the model: 40 bits, halves away from zero, 0 below
// 2^-128, none (failure 205) above the largest.
std::optional<ExtendedBits> ModelStored(const real_model::Exact& value) {
  if (value.magnitude.IsZero()) return ExtendedBits{};
  const int length = value.magnitude.BitLength();
  std::uint64_t kept = value.magnitude.BitsFrom(std::max(length - 40, 0))
                       << std::max(40 - length, 0);
  int exponent = length - 1 + value.scale;
  if (length > 40 && value.magnitude.Bit(length - 41)) ++kept;  // the half goes up
  if (kept >> 40 != 0) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent > 126) return std::nullopt;
  if (exponent < -128) return ExtendedBits{};
  return ExtendedBits{kept << 24, static_cast<std::uint16_t>((value.negative ? 0x8000 : 0) |
                                                             (exponent + real_model::kBias))};
}

TEST(StoredRealRound, AgreesWithTheModelAtEveryCutOfTheSignificand) {
  std::mt19937_64 random(40);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    // The 24 bits that are cut: a half exactly, just beside it, all ones, or anything.
    switch (i % 5) {
      case 0:
        significand = (significand & ~std::uint64_t{0xFFFFFF}) | 0x800000;
        break;
      case 1:
        significand = (significand & ~std::uint64_t{0xFFFFFF}) | 0x7FFFFF;
        break;
      case 2:
        significand |= 0xFFFFFF;
        break;
      case 3:
        significand = (significand & ~std::uint64_t{0xFFFFFF}) | 0x800001;
        break;
      default:
        break;
    }
    const int exponent = static_cast<int>(random() % 270) - 135;  // past both ends
    const bool negative = (random() & 1u) != 0;
    const ExtendedBits bits{
        significand,
        static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent + real_model::kBias))};
    const std::optional<ExtendedBits> expected = ModelStored(real_model::ExactOf(bits));
    std::optional<ExtendedBits> got;
    const auto failure =
        FailureOf([&] { got = StoredReal::Round(ExtendedReal::FromBits(bits)).value().bits(); });
    if (expected) {
      EXPECT_EQ(got, expected) << bits;
    } else {
      EXPECT_EQ(failure, FailureNumber::kFloatingPointOverflow) << bits;
    }
  }
}

// True when `decimal` (digits with an optional point) lies within the half-steps around
// `stored`, the lower one included: the stored real it rounds to, halves away from zero.
bool RoundsTo(const std::string& decimal, ExtendedBits stored) {
  using real_model::Big;
  Big digits(0);
  Big power(1);
  bool after_point = false;
  for (const char ch : decimal) {
    if (ch == '.') {
      after_point = true;
      continue;
    }
    digits = digits * Big(10) + Big(static_cast<std::uint64_t>(ch - '0'));
    if (after_point) power = power * Big(10);
  }
  // stored = m * 2^e with m of 40 bits; the half-steps are (2m +- 1) * 2^(e - 1), below a power
  // of two (4m - 1) * 2^(e - 2).
  const std::uint64_t m = stored.significand >> 24;
  const int e = (stored.sign_exponent & 0x7FFF) - real_model::kBias - 39;
  const bool power_of_two = m == (std::uint64_t{1} << 39);
  const Big lower_numerator = power_of_two ? Big(4 * m - 1) : Big(2 * m - 1);
  const int lower_scale = power_of_two ? e - 2 : e - 1;
  const auto compare = [&](const Big& numerator, int scale) {
    // digits / power against numerator * 2^scale, both sides made whole.
    const Big left = scale < 0 ? digits.ShiftedLeft(-scale) : digits;
    const Big right = scale < 0 ? numerator * power : (numerator * power).ShiftedLeft(scale);
    return Compare(left, right);
  };
  return compare(lower_numerator, lower_scale) >= 0 && compare(Big(2 * m + 1), e - 1) < 0;
}

TEST(StoredRealFromDecimal, AgreesWithTheExactValueForDecimalsOfEveryLength) {
  std::mt19937_64 random(10);
  for (int i = 0; i < 3000; ++i) {
    const int length = 1 + static_cast<int>(random() % 45);
    std::string digits(static_cast<std::size_t>(length), '0');
    for (char& d : digits) d = static_cast<char>('0' + random() % 10);
    digits[0] = static_cast<char>('1' + random() % 9);
    // The point anywhere from 30 places before the digits to 30 behind them, the value staying
    // below 10^38.
    const int point = std::min(static_cast<int>(random() % (length + 60)) - 30, 38);
    std::string decimal;
    if (point <= 0) {
      decimal = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= length) {
      decimal = digits + std::string(static_cast<std::size_t>(point - length), '0');
    } else {
      decimal = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    }
    const ExtendedBits stored = StoredReal::FromDecimal(decimal).value().bits();
    EXPECT_TRUE(RoundsTo(decimal, stored)) << decimal << " read as " << stored;
    const ExtendedBits negative = StoredReal::FromDecimal("-" + decimal).value().bits();
    EXPECT_EQ(negative.sign_exponent, stored.sign_exponent | 0x8000) << decimal;
    EXPECT_EQ(negative.significand, stored.significand) << decimal;
  }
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
