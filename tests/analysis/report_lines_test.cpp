// The nine value texts of the analysis and the fourteen lines built from them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "analysis/analysis_window.h"
#include "expected_reports.h"
#include "platform/real_literals.h"
#include "platform/run_time_failure.h"

namespace vellumar {
namespace {

// Hand-built function models go in, and their texts come out in code page 866; the tests turn
// these back into UTF-8 so they can be compared with readable literals. BuildReportLines is
// checked as whole fourteen-line reports, while ComputeAnalysisTexts is checked value by value
// over many coefficients. The remaining tests look at the edges: lines cut at the length limit,
// and coefficients whose results cannot be written, which must raise a RunTimeFailure with the
// right number.
FunctionModel Model(FunctionKind kind, long double a, long double b, long double c,
                    std::string_view utf8_text) {
  FunctionModel model;
  model.kind = kind;
  model.a = Stored(a);
  model.b = Stored(b);
  model.c = Stored(c);
  // The text must be convertible to code page 866, since the result is unwrapped with no fallback.
  model.text = Utf8ToCp866(utf8_text).value();
  return model;
}

// Positions are kept, so index i means the same report line before and after the conversion.
std::array<std::string, kReportLineCount> Utf8Lines(const ReportLines& lines) {
  std::array<std::string, kReportLineCount> out;
  for (std::size_t i = 0; i < lines.size(); ++i) out[i] = Cp866ToUtf8(lines[i]);
  return out;
}

// The CTG case can be followed by hand with A = 1, B = 2, C = -1. The derivative's coefficient is
// -A*B = -2 and the period pi/2. The first zero is (pi/2 - C)/B = 0.25*pi+0.5, repeated every
// 0.5*pi. The period in seconds is 1.57, its inverse 0.64, and the phase is C itself.
TEST(ReportLines, CompleteReports) {
  struct Case {
    FunctionModel model;
    std::array<std::string, kReportLineCount> lines;
  };
  const std::vector<Case> cases = {
      {Model(FunctionKind::kSin, 2, 3, 1, "2SIN(3X+1)"), k2Sin3XPlus1Lines},
      {Model(FunctionKind::kCtg, 1, 2, -1, "CTG(2X-1)"),
       {
           "Функция: ~CTG(2X-1)",
           "--------- АЛГЕБРА -----------",
           "Производная функции: ~-2/SIN^2(2X-1)",
           "Период функции: ~0.5 pi",
           "Наименьшее значение: ~Минус Бесконечность",
           "Наибольшее значение: ~Плюс Бесконечность",
           "Нули функции: ~0.25*pi+0.5+0.5*pi*k, где k - целое число",
           "",
           "--------- ФИЗИКА ------------",
           "Период колебаний (с): ~1.57",
           "Частота колебаний (Гц): ~0.64",
           "Циклическая частота (рад/с): ~2",
           "Амплитуда колебаний (м): ~Бесконечность",
           "Начальная фаза (рад): ~-1",
       }},
  };
  // Whole arrays are compared, so the two headings and the empty line between the sections are
  // checked as well.
  for (const auto& c : cases) EXPECT_EQ(Utf8Lines(BuildReportLines(c.model)), c.lines);
}

// For 12.5*SIN(3.75X-12.25) the period is 2/3.75 = 0.53 pi, the first zero 12.25/3.75 = 3.27 and
// the step 1/3.75 = 0.27 pi. The frequency 0.597 rounds to 0.60 and is written "0.6", without the
// trailing zero.
TEST(ReportLines, ValueTextsOfFurtherFunctions) {
  using enum FunctionKind;
  struct Case {
    FunctionKind kind;
    long double a, b, c;
    const char* period;
    const char* least;
    const char* greatest;
    // The offset keeps the sign of B, the step does not: COS with B = -0.5 has its first zero at
    // 0.5/-0.5 = -1 pi and a step of 1/0.5 = 2 pi. A factor of 1 is left out ("pi"), but -1 is
    // written ("-1*pi").
    const char* zeros;
    const char* oscillation_period;
    const char* frequency;
    // This is B without its sign: -2 gives "2", while the phase keeps the sign of C.
    const char* cyclic_frequency;
    const char* amplitude;
    const char* phase;
  };
  constexpr const char* kMinus = "Минус Бесконечность";
  constexpr const char* kPlus = "Плюс Бесконечность";
  constexpr const char* kInf = "Бесконечность";
  const std::vector<Case> cases = {
      {kSin, 1, 1, 0, "2 pi", "-1", "1", "pi*k, где k - целое число", "6.28", "0.16", "1", "1",
       "0"},
      {kCos, 1, 1, 0, "2 pi", "-1", "1", "0.5*pi+pi*k, где k - целое число", "6.28", "0.16", "1",
       "1", "0"},
      {kCos, 1, 1, 1, "2 pi", "-1", "1", "0.5*pi-1+pi*k, где k - целое число", "6.28", "0.16", "1",
       "1", "1"},
      {kCos, 1, 1, -1, "2 pi", "-1", "1", "0.5*pi+1+pi*k, где k - целое число", "6.28", "0.16", "1",
       "1", "-1"},
      {kCos, 1, 0.5L, 0, "4 pi", "-1", "1", "pi+2*pi*k, где k - целое число", "12.57", "0.08",
       "0.5", "1", "0"},
      {kCos, 1, -0.5L, 0, "4 pi", "-1", "1", "-1*pi+2*pi*k, где k - целое число", "12.57", "0.08",
       "0.5", "1", "0"},
      {kSin, 0.5L, 2, 0, "pi", "-0.5", "0.5", "0.5*pi*k, где k - целое число", "3.14", "0.32", "2",
       "0.5", "0"},
      {kSin, 12.5L, 3.75L, -12.25L, "0.53 pi", "-12.5", "12.5",
       "3.27+0.27*pi*k, где k - целое число", "1.68", "0.6", "3.75", "12.5", "-12.25"},
      {kTg, 1, 1, 0, "pi", kMinus, kPlus, "pi*k, где k - целое число", "3.14", "0.32", "1", kInf,
       "0"},
      {kTg, -1, 0.5L, 0, "2 pi", kMinus, kPlus, "2*pi*k, где k - целое число", "6.28", "0.16",
       "0.5", kInf, "0"},
      {kTg, 2, -1, 3, "pi", kMinus, kPlus, "3+pi*k, где k - целое число", "3.14", "0.32", "1", kInf,
       "3"},
      {kCtg, 1, 1, 0, "pi", kMinus, kPlus, "0.5*pi+pi*k, где k - целое число", "3.14", "0.32", "1",
       kInf, "0"},
      {kCtg, -1, 0.5L, 0, "2 pi", kMinus, kPlus, "pi+2*pi*k, где k - целое число", "6.28", "0.16",
       "0.5", kInf, "0"},
      // Beyond the worked examples: A = 0, abs(B) = 2 for COS, CTG with B = -0.5 and C = 0.
      {kSin, 0, 1, 0, "2 pi", "0", "0", "pi*k, где k - целое число", "6.28", "0.16", "1", "0", "0"},
      {kCos, 1, -2, 0, "pi", "-1", "1", "-0.25*pi+0.5*pi*k, где k - целое число", "3.14", "0.32",
       "2", "1", "0"},
      {kCtg, 1, -0.5L, 0, "2 pi", kMinus, kPlus, "-1*pi+2*pi*k, где k - целое число", "6.28",
       "0.16", "0.5", kInf, "0"},
      {kCtg, 1, -1, 2, "pi", kMinus, kPlus, "-0.5*pi+2+pi*k, где k - целое число", "3.14", "0.32",
       "1", kInf, "2"},
  };
  for (const auto& c : cases) {
    // A fixed "F" will do as function text, because none of the nine expected strings contains it.
    const AnalysisTexts texts = ComputeAnalysisTexts(Model(c.kind, c.a, c.b, c.c, "F"));
    // The order here must match the one in expected below, as the two lists are compared by
    // position. One comparison of nine strings shows the whole set when a single value differs.
    const std::vector<std::string> got = {
        Cp866ToUtf8(texts.period),
        Cp866ToUtf8(texts.least),
        Cp866ToUtf8(texts.greatest),
        Cp866ToUtf8(texts.zeros),
        Cp866ToUtf8(texts.oscillation_period),
        Cp866ToUtf8(texts.frequency),
        Cp866ToUtf8(texts.cyclic_frequency),
        Cp866ToUtf8(texts.amplitude),
        Cp866ToUtf8(texts.phase),
    };
    const std::vector<std::string> expected = {
        c.period,           c.least,     c.greatest, c.zeros, c.oscillation_period, c.frequency,
        c.cyclic_frequency, c.amplitude, c.phase,
    };
    EXPECT_EQ(got, expected) << static_cast<int>(c.kind) << " " << c.a << " " << c.b << " " << c.c;
  }
}

// With B = 0.3 and C = 100 the zeros are 0.5/0.3 = 1.67 pi, shifted by -100/0.3 = -333.33, with a
// step of 1/0.3 = 3.33 pi. That makes the line one letter too long, so the last letter of the
// closing word is lost.
TEST(ReportLines, LongLinesAreCutAtFiftyNineBytes) {
  const ReportLines lines =
      BuildReportLines(Model(FunctionKind::kCos, 1, 0.3L, 100, "COS(0.3X+100)"));
  EXPECT_EQ(Cp866ToUtf8(lines[6]), "Нули функции: ~1.67*pi-333.33+3.33*pi*k, где k - целое числ");
  // The size is taken before the conversion, where a Cyrillic letter is one byte; in UTF-8 the
  // same line is longer.
  EXPECT_EQ(lines[6].size(), kReportLineLength);

  // A function text of 255 bytes is cut the same way, "~" counted.
  const std::string long_text(255, 'X');
  const ReportLines long_lines = BuildReportLines(Model(FunctionKind::kSin, 1, 1, 0, long_text));
  // The label, its space and the "~" take 10 bytes, which leaves 49 of the 59 for the function
  // text.
  EXPECT_EQ(Cp866ToUtf8(long_lines[0]), "Функция: ~" + std::string(49, 'X'));
  for (const Text& line : long_lines) EXPECT_LE(line.size(), kReportLineLength);
}

TEST(ReportLines, ResultsBeyondTheTextRangeAreArithmeticFailures) {
  struct Case {
    FunctionKind kind;
    long double a, b, c;
    FailureNumber failure;
  };
  // The limits in numbers: 2*pi/1e-10 is about 6.3*10^10 and the amplitude about 1.2*10^10, both
  // above 2^31-1 = 2147483647. In the last case 2/B is 2^129, which fails earlier and with a
  // different number.
  const std::vector<Case> cases = {
      // 2*pi/B beyond the 32-bit whole-number test.
      {FunctionKind::kSin, 1, 1e-10L, 0, FailureNumber::kInvalidFloatingPointOperation},
      // An eleven-digit amplitude.
      {FunctionKind::kCos, 12345678901.0L, 1, 0, FailureNumber::kInvalidFloatingPointOperation},
      // 2/B too large for a stored real at all.
      {FunctionKind::kSin, 1, 0x1p-128L, 0, FailureNumber::kFloatingPointOverflow},
  };
  for (const auto& c : cases) {
    try {
      const ReportLines lines = BuildReportLines(Model(c.kind, c.a, c.b, c.c, "F"));
      // Reached only when nothing was thrown; index 3 is the period line, which shows what was
      // written instead of a failure.
      ADD_FAILURE() << "no failure for B " << c.b << ", first value " << lines[3];
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.number(), c.failure) << c.b;
    }
  }
}

}  // namespace
}  // namespace vellumar
