// The analysis's number texts and derivative formulas.
#include "analysis/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/number_text_internal.h"
#include "platform/real_literals.h"
#include "platform/run_time_failure.h"

namespace vellumar {
namespace {

StoredReal Real(long double value) {
  return Stored(value);
}

struct FormatCase {
  long double value;
  const char* expected;
};

TEST(FormatReal, WorkedValues) {
  const std::vector<FormatCase> cases = {
      {6.0L, "6"},           {-2.0L, "-2"},         {0.0L, "0"},
      {100.0L, "100"},       {0.5L, "0.5"},         {-0.5L, "-0.5"},
      {0.25L, "0.25"},       {0.05L, "0.05"},       {12.3L, "12.3"},
      {1.0L / 3.0L, "0.33"}, {2.0L / 3.0L, "0.67"}, {2.0L * 3.14159265358979323851L / 3.0L, "2.09"},
      {0.125L, "0.13"},      {1.999L, "2.0"},       {0.001L, "0.0"},
      {-0.001L, "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReal(Real(c.value)), c.expected) << c.value;
}

TEST(FormatReal, HalvesNeighboursAndTrailingZeros) {
  const std::vector<FormatCase> cases = {
      // Exact halves at the second decimal go away from zero.
      {0.125L, "0.13"},
      {0.375L, "0.38"},
      {-0.125L, "-0.13"},
      {-0.375L, "-0.38"},
      // 2.675 is not a half once stored: it lies just below (2.67499999999927...).
      {2.675L, "2.67"},
      // Beside a whole number: one decimal is kept.
      {1.999L, "2.0"},
      {2.001L, "2.0"},
      {-1.999L, "-2.0"},
      {2.0L, "2"},
      // Only one trailing zero goes.
      {0.1L, "0.1"},
      {0.0625L, "0.06"},
      {9.996L, "10.0"},  // the carry runs into the integer part
      {99.9951L, "100.0"},
      {9.995L, "9.99"},  // stored just below 9.995
      {-0.004L, "-0.0"},
      {-0.0L, "0"},  // a stored real has no negative zero
      {1e-30L, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReal(Real(c.value)), c.expected) << c.value;
}

TEST(FormatReal, ThirtyTwoBitEdge) {
  const std::vector<FormatCase> cases = {
      {2147483647.4L, "2147483647.4"},  // stored as 2147483647.400390625
      {2147483647.0L, "2147483647"},
      {-2147483648.0L, "-2147483648"},
      {-2147483648.4L, "-2147483648.4"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReal(Real(c.value)), c.expected) << c.value;
  EXPECT_EQ(FormatReal(Real(-2147483648.4L)).size(), 13u);

  for (const long double beyond : {2147483647.6L, -2147483648.6L, 1e12L, -1e20L, 1e38L}) {
    try {
      const Text text = FormatReal(Real(beyond));
      ADD_FAILURE() << beyond << " gave " << text;
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::kInvalidFloatingPointOperation) << beyond;
    }
  }
}

// The text from the C library's exact expansion: for a stored real the 18-digit step never
// moves a value across a two-decimal half, so cutting the exact digits must agree.
std::string ReferenceText(long double v) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.200Lf", std::fabs(v));
  std::string digits(buffer);
  const std::size_t point = digits.find('.');
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, 2);
  if (digits[point + 3] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[i - 1];
  }
  std::string text =
      (v < 0 ? "-" : "") + kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
  if (std::nearbyint(v) == v) return text.substr(0, text.size() - 3);
  if (text.back() == '0') text.pop_back();
  return text;
}

TEST(FormatReal, AgreesWithTheExactExpansionAcrossMagnitudes) {
  std::mt19937_64 generator(20240611);
  std::uniform_real_distribution<double> exponent(-40.0, 31.0);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 20000; ++i) {
    const long double magnitude = std::ldexp(static_cast<long double>(mantissa(generator)),
                                             static_cast<int>(exponent(generator)));
    if (magnitude >= 2147483647.5L) continue;
    const StoredReal value = Real(i % 2 == 0 ? magnitude : -magnitude);
    ASSERT_EQ(FormatReal(value), ReferenceText(ToLongDouble(value.value())))
        << ToLongDouble(value.value());
  }
  // Every exact half at the second decimal, with carries into the integer part.
  for (int eighths = -80001; eighths <= 80001; eighths += 2) {
    const StoredReal value = Real(eighths / 8.0L);
    ASSERT_EQ(FormatReal(value), ReferenceText(ToLongDouble(value.value())))
        << ToLongDouble(value.value());
  }
}

// The 18-digit step before the cut to two decimals, on digits no stored real gives: its ties
// never reach the text (see number_text_internal.h), so they are tried here.
TEST(FormatReal, EighteenDigitsAreKeptToNearestWithTiesToEven) {
  struct DigitsCase {
    const char* digits;
    const char* kept;
  };
  const std::vector<DigitsCase> cases = {
      {"1234567890123456785", "123456789012345678"},      // a tie, the kept 8 even: down
      {"1234567890123456775", "123456789012345678"},      // a tie, the kept 7 odd: up
      {"1000000000000000005", "100000000000000000"},      // 0 is even
      {"1000000000000000015", "100000000000000002"},      // 1 is odd
      {"9999999999999999985", "999999999999999998"},      // 8 is even: no carry
      {"1999999999999999995", "200000000000000000"},      // 9 is odd: the carry runs left
      {"9999999999999999995", "1000000000000000000"},     // and out, in front
      {"12345678901234567850000", "123456789012345678"},  // zeros after the 5: still a tie
      {"12345678901234567850001", "123456789012345679"},  // anything after it: above the tie
      {"1234567890123456784999", "123456789012345678"},   // below the tie
      {"1234567890123456786", "123456789012345679"},
      {"1234567890123456780", "123456789012345678"},
      {"123456789012345678", "123456789012345678"},  // eighteen digits or fewer stay
      {"5", "5"},
  };
  for (const DigitsCase& c : cases) {
    EXPECT_EQ(number_text_internal::RoundedToSignificantDigits(c.digits), c.kept) << c.digits;
  }
}

struct DerivativeCase {
  FunctionKind kind;
  long double a, b, c;
  const char* expected;
};

TEST(BuildDerivativeText, WorkedExamples) {
  using enum FunctionKind;
  const std::vector<DerivativeCase> cases = {
      {kSin, 2, 3, 1, "6COS(3X+1)"},        {kSin, 1, 1, 0, "COS(X)"},
      {kSin, -1, -1, -0.5L, "COS(-X-0.5)"}, {kSin, 0.5L, 2, 0, "COS(2X)"},
      {kCos, 1, 1, 0, "-SIN(X)"},           {kCos, 1, 0.5L, 0, "-0.5SIN(0.5X)"},
      {kCos, 3, -2, 1, "6SIN(-2X+1)"},      {kCos, 1, 0.3L, 100, "-0.3SIN(0.3X+100)"},
      {kTg, 1, 1, 0, "1/COS^2(X)"},         {kTg, -1, 0.5L, 0, "-0.5/COS^2(0.5X)"},
      {kTg, 2, -1, 3, "-2/COS^2(-X+3)"},    {kCtg, 1, 1, 0, "-1/SIN^2(X)"},
      {kCtg, 1, 2, -1, "-2/SIN^2(2X-1)"},   {kCtg, -1, 0.5L, 0, "0.5/SIN^2(0.5X)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDerivativeText(c.kind, Real(c.a), Real(c.b), Real(c.c)), c.expected)
        << c.expected;
  }
}

TEST(BuildDerivativeText, CoefficientsAndArguments) {
  using enum FunctionKind;
  const std::vector<DerivativeCase> cases = {
      // A = 0 keeps its coefficient; the product of 0 and B is no negative zero.
      {kSin, 0, 1, 0, "0COS(X)"},
      {kCos, 0, 1, 0, "0SIN(X)"},
      // A K that only prints as 1.0 is not exactly 1 and keeps its text.
      {kSin, 1.001L, 1, 0, "1.0COS(X)"},
      {kCos, 1.001L, 1, 0, "-1.0SIN(X)"},
      // -1 elided for SIN and COS, written in full for CTG.
      {kSin, -1, 1, 0, "-COS(X)"},
      {kCtg, -1, -1, 0, "-1/SIN^2(-X)"},
      // B of -1 gives -X; C below 0 keeps its own sign.
      {kSin, 1, -1, -2.5L, "-COS(-X-2.5)"},
      {kTg, 0.25L, 4, 0.125L, "1/COS^2(4X+0.13)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDerivativeText(c.kind, Real(c.a), Real(c.b), Real(c.c)), c.expected)
        << c.expected;
  }
  EXPECT_EQ(BuildDerivativeText(static_cast<FunctionKind>(4), Real(1), Real(1), Real(0)), "");
}

TEST(BuildDerivativeText, CoefficientTooLargeForAStoredRealIsAnOverflow) {
  try {
    const Text text = BuildDerivativeText(FunctionKind::kSin, Real(1e30L), Real(1e30L), Real(0));
    ADD_FAILURE() << text;
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::kFloatingPointOverflow);
  }
}

}  // namespace
}  // namespace vellumar
