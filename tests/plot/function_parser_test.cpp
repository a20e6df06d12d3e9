// Tests of the function text recogniser: upper-casing, numbers and the accepted texts.
#include "plot/function_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/real_literals.h"
#include "platform/run_time_failure.h"
#include "platform/stored_real.h"

namespace vellumar {
namespace {

struct Parsed {
  bool recognised = false;
  FunctionKind kind = FunctionKind::kSin;
  StoredReal a, b, c;
};

Parsed ParseTyped(std::string_view typed) {
  Parsed p;
  p.recognised = ParseFunctionText(UpperCase(typed), p.kind, p.a, p.b, p.c);
  return p;
}

struct WorkedExample {
  const char* typed;
  bool recognised;
  FunctionKind kind = FunctionKind::kSin;
  long double a = 0, b = 0, c = 0;
};

constexpr auto kSin = FunctionKind::kSin;
constexpr auto kCos = FunctionKind::kCos;
constexpr auto kTg = FunctionKind::kTg;
constexpr auto kCtg = FunctionKind::kCtg;

TEST(ParseFunctionText, WorkedExamples) {
  const WorkedExample kCases[] = {
      {"sin(x)", true, kSin, 1, 1, 0},
      {"2SIN(3X+1)", true, kSin, 2, 3, 1},
      {"-COS(2X-1)", true, kCos, -1, 2, -1},
      {"Y = -0.5 COS(2X - 1)", true, kCos, -0.5L, 2, -1},
      {"Y=0.5TG(0.5X)", true, kTg, 0.5L, 0.5L, 0},
      {"CTG(-X)", true, kCtg, 1, -1, 0},
      {"ctg(x+3.14)", true, kCtg, 1, 1, 3.14L},
      {"SIN X", true, kSin, 1, 1, 0},
      {"SIN(X)+1", true, kSin, 1, 1, 1},
      {"3 - SIN(X)", true, kSin, -1, 1, 0},
      {"-2169SIN(X)", true, kSin, -1, 1, 0},
      {"SIN(X-1-2)", true, kSin, 1, 1, 0},
      {"SIN(X+-1)", true, kSin, 1, 1, -1},
      {"SIN(.X)", true, kSin, 1, 0, 0},
      {"(SIN(X))", true, kSin, 1, 1, 0},
      {"SIN(X)=Y", true, kSin, 1, 1, 0},
      {"SIN(X)+COS(X)", true, kSin, 1, 1, 0},
      {"SIN X+1", false},
      {"SIN(X)1", false},
      {"SIN(X+1", false},
      {"SIN(X))", false},
      {"2*SIN(X)", false},
      {"Y=0.5TG(X/2)", false},
      {"SIN(X+PI)", false},
      {"XSIN(X)", false},
      {"COS(X)+SIN(X)", false},
      {"SIN(Y)", false},
      {"TAN(X)", false},
      {"", false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.typed);
    const Parsed p = ParseTyped(row.typed);
    EXPECT_EQ(p.recognised, row.recognised);
    if (!row.recognised || !p.recognised) continue;
    EXPECT_EQ(p.kind, row.kind);
    EXPECT_EQ(p.a, Stored(row.a));
    EXPECT_EQ(p.b, Stored(row.b));
    EXPECT_EQ(p.c, Stored(row.c));
  }
}

TEST(ParseFunctionText, FurtherEdges) {
  const WorkedExample kCases[] = {
      // B may be 0: recognised, a constant function.
      {"SIN(0X)", true, kSin, 1, 0, 0},
      {"sin(-.x)", true, kSin, 1, 0, 0},
      // A name inside another text still counts, and "CTG" is never taken for "TG".
      {"XCTG(X)", false},
      {"CTG(X)TG", true, kCtg, 1, 1, 0},
      {"TG(X)", true, kTg, 1, 1, 0},
      // Numbers far below the stored range become 0.
      {"SIN(0.0000000000000000000000000000000000000001X)", true, kSin, 1, 0, 0},
      // The kept characters of the A-text are "0.5-": unreadable, and it holds a "-".
      {"0.5-SIN(X)", true, kSin, -1, 1, 0},
      // Lower-case Cyrillic and "ё" are outside the character set in any case.
      {"sin(x)\xF1", false},
      {"sin(x)\xE0", false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.typed);
    const Parsed p = ParseTyped(row.typed);
    EXPECT_EQ(p.recognised, row.recognised);
    if (!row.recognised || !p.recognised) continue;
    EXPECT_EQ(p.kind, row.kind);
    EXPECT_EQ(p.a, Stored(row.a));
    EXPECT_EQ(p.b, Stored(row.b));
    EXPECT_EQ(p.c, Stored(row.c));
  }
}

TEST(ParseFunctionText, LeavesTheCallersTextAlone) {
  const std::string text = "2SIN(3X+1)";
  FunctionKind kind{};
  StoredReal a, b, c;
  ASSERT_TRUE(ParseFunctionText(text, kind, a, b, c));
  EXPECT_EQ(text, "2SIN(3X+1)");
}

TEST(ParseFunctionText, KindIsWrittenBeforeTheTextFails) {
  FunctionKind kind = FunctionKind::kSin;
  StoredReal a, b, c;
  EXPECT_FALSE(ParseFunctionText("XCTG(X)", kind, a, b, c));
  EXPECT_EQ(kind, FunctionKind::kCtg);
}

TEST(ParseFunctionText, DeepParentheses) {
  struct Case {
    std::string name;
    std::string text;
    bool recognised;
  };
  const std::string open101(101, '('), close101(101, ')');
  const Case kCases[] = {
      {"101 open, balanced", "SIN" + open101 + "X" + close101, true},
      {"126 open, one left open (255 bytes)",
       "SIN" + std::string(126, '(') + "X" + std::string(125, ')'), false},
      {"200 open, none closed", "SIN" + std::string(200, '(') + "X", false},
      // An 8-bit count would come back to 0 after 256 pushes and call this balanced.
      {"256 open, none closed", "SIN" + std::string(256, '(') + "X", false},
      {"300 open, balanced", "SIN" + std::string(300, '(') + "X" + std::string(300, ')'), true},
      {"closing more than opened at depth", "SIN" + open101 + "X" + close101 + ")", false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    FunctionKind kind{};
    StoredReal a, b, c;
    EXPECT_EQ(ParseFunctionText(row.text, kind, a, b, c), row.recognised);
    if (row.recognised) {
      EXPECT_EQ(kind, FunctionKind::kSin);
      EXPECT_EQ(a, Stored(1));
      EXPECT_EQ(b, Stored(1));
      EXPECT_EQ(c, StoredReal{});
    }
  }
}

TEST(ParseFunctionText, LongTexts) {
  // 255 bytes: the A-text is 248 digits with leading zeros.
  const std::string leading_zeros = std::string(247, '0') + "2SIN(X)";
  ASSERT_EQ(leading_zeros.size() + 1, 255u);
  Parsed p = ParseTyped("0" + leading_zeros);
  EXPECT_TRUE(p.recognised);
  EXPECT_EQ(p.a, Stored(2));

  // 255 bytes: a third written out to 246 places.
  const std::string third = "0." + std::string(246, '3') + "SIN(X)";
  ASSERT_EQ(third.size() + 1, 255u);
  p = ParseTyped(third + " ");
  EXPECT_TRUE(p.recognised);
  EXPECT_EQ(p.a, Stored(1.0L / 3.0L));

  // 255 bytes of C-text digits behind the "+": a number with 248 digits, beyond stored range.
  const std::string huge = "SIN(X+" + std::string(248, '9') + ")";
  ASSERT_EQ(huge.size(), 255u);
  try {
    (void)ParseTyped(huge);
    ADD_FAILURE() << "no failure raised";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::kFloatingPointOverflow);
  }
}

TEST(ParseFunctionText, EveryByteOnce) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  FunctionKind kind{};
  StoredReal a, b, c;
  EXPECT_FALSE(ParseFunctionText(all, kind, a, b, c));
  EXPECT_FALSE(ParseFunctionText(UpperCase(all), kind, a, b, c));
  // With a name and an "X" in front, the check of the characters is what rejects it.
  EXPECT_FALSE(ParseFunctionText("SIN(X)" + all, kind, a, b, c));
  EXPECT_FALSE(ValidateFunctionText(all));
}

TEST(ValidateFunctionText, Table) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case kCases[] = {
      {"", true},
      {"()", true},
      {"(()())", true},
      {")(", false},
      {"(()", false},
      {"())(", false},
      {" ()+-.0123456789=CGINOSTXY", true},
      {"sin", false},
      {"*", false},
      {"/", false},
      {"^", false},
      {",", false},
      {"P", false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ValidateFunctionText(row.text), row.valid);
  }
  EXPECT_EQ(kFunctionCharSet.size(), 26u);
}

TEST(ParseNumber, Table) {
  struct Case {
    const char* text;
    long double value;  // kUnreadable for an unreadable text
  };
  const long double kUnreadable = ToLongDouble(kUnreadableNumber);
  const Case kCases[] = {
      {"12", 12},
      {"-12", -12},
      {"1.5", 1.5L},
      {".5", 0.5L},
      {"5.", 5},
      {".", 0},
      {"-.", 0},
      {"-0", 0},
      {"", kUnreadable},
      {"-", kUnreadable},
      {"--1", kUnreadable},
      {"1-", kUnreadable},
      {"1-2", kUnreadable},
      {"1.2.3", kUnreadable},
      // Everything but "-", "." and digits is dropped before reading.
      {"Y = -0.5 ", -0.5L},
      {"(3", 3},
      {"+1)", 1},
      {"+ 1 2 )", 12},
      {"3 - ", kUnreadable},
      {"1e5", 15},
      {"-2169", kUnreadable},
      {"-2169.000", kUnreadable},
      {"2169", 2169},
      {"0.1", 0.1L},
      // About 12 significant digits survive the stored real.
      {"123456789012345678", 123456789012345678.0L},
      {"0.00000000000000000000000000000000000000001", 0},
      {"170000000000000000000000000000000000000", 1.7e38L},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseNumber(row.text), Stored(row.value));
  }
  // The stored real has no negative zero.
  EXPECT_FALSE(std::signbit(ToLongDouble(ParseNumber("-0.0").value())));
}

TEST(ParseNumber, DecimalsNearAHalfwayPointAreRoundedOnce) {
  // Halfway points between neighbouring stored reals, and decimals beside them closer than the
  // 64-bit reading can tell apart (u is one unit of that reading): a decimal is rounded once,
  // exactly, so the side it lies on decides, and an exact half goes away from zero.
  constexpr long double kOne = 1.0L;
  constexpr long double kOneUp = 1.0L + 0x1p-39L;
  constexpr long double kBig = 0x1p60L;
  constexpr long double kBigUp = 0x1p60L + 0x1p21L;
  constexpr long double kTiny = 0x1p-70L;
  constexpr long double kTinyUp = 0x1p-70L + 0x1p-109L;
  struct Case {
    const char* text;
    long double value;
  };
  const Case kCases[] = {
      // 1 + 2^-40, halfway between 1 and 1 + 2^-39.
      {"1.0000000000009094947017729282379150390625", kOneUp},
      {"-1.0000000000009094947017729282379150390625", -kOneUp},
      {"1.0000000000009094947017729282379150390624", kOne},
      {"1.00000000000090949470177292823791503906", kOne},
      {"1.0000000000009094947017729282379150390626", kOneUp},
      {"1.00000000000090949465840484133849486170220188796520233154296875", kOne},     // -0.4u
      {"1.00000000000090949474514101513733521642279811203479766845703125", kOneUp},   // +0.4u
      {"1.000000000000909494593352710989364595661754719913005828857421875", kOne},    // -1u
      {"1.000000000000909494810193145486465482463245280086994171142578125", kOneUp},  // +1u
      {"-1.00000000000090949465840484133849486170220188796520233154296875", -kOne},
      {"-1.00000000000090949474514101513733521642279811203479766845703125", -kOneUp},
      // 2^60 + 2^20, halfway between 2^60 and 2^60 + 2^21; u is 1/8 here.
      {"1152921504607895552", kBigUp},
      {"1152921504607895552.0", kBigUp},
      {"1152921504607895551.95", kBig},
      {"1152921504607895552.05", kBigUp},
      {"-1152921504607895551.95", -kBig},
      // (1 + 2^-40) * 2^-70.
      {"0.00000000000000000000084703294725507071104607739502086435322842557248991524065928615527809"
       "597551822662353515625",
       kTinyUp},
      {"0.00000000000000000000084703294725507071100934319655766786860440255570172006322745285662896"
       "8240471078132713955710642039775848388671875",
       kTiny},  // -0.4u
      // 2^40 + 1 needs 41 bits: an exact half, away from zero.
      {"1099511627777", 1099511627778.0L},
      {"-1099511627777", -1099511627778.0L},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ToLongDouble(ParseNumber(row.text).value()), row.value);
  }
}

TEST(ParseNumber, TooLargeForAStoredRealIsFailure205) {
  const std::string kTexts[] = {
      "1" + std::string(39, '0'),  // forty digits
      "-" + std::string(40, '9'),
      std::string(300, '9'),  // beyond extended range as well
      std::string(5000, '9'),
  };
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.size());
    try {
      (void)ParseNumber(text);
      ADD_FAILURE() << "no failure raised";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::kFloatingPointOverflow);
    }
  }
}

TEST(UpperCase, Mapping) {
  struct Case {
    unsigned char in, out;
  };
  const Case kCases[] = {
      {0x61, 0x41}, {0x7A, 0x5A}, {0x60, 0x60}, {0x7B, 0x7B}, {0x41, 0x41}, {0x00, 0x00},
      {0xA0, 0x80}, {0xAF, 0x8F}, {0xB0, 0xB0}, {0xDF, 0xDF}, {0xE0, 0x90}, {0xEF, 0x9F},
      {0xF0, 0xF0}, {0xF1, 0xF1}, {0x80, 0x80}, {0x9F, 0x9F}, {0xFF, 0xFF},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(static_cast<int>(row.in));
    const Text out = UpperCase(std::string(1, static_cast<char>(row.in)));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), row.out);
  }
  EXPECT_EQ(UpperCase(std::string("y=0.5tg(x)\0x", 12)), std::string("Y=0.5TG(X)\0X", 12));
}

TEST(UpperCase, CyrillicReadsAsCapitals) {
  const auto lower = Utf8ToCp866("абвгдежзийклмнопрстуфхцчшщъыьэюяё");
  const auto upper = Utf8ToCp866("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯё");
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(UpperCase(*lower), *upper);
}

}  // namespace
}  // namespace vellumar
