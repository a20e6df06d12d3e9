// The analysis of A*F(B*X+C): its nine value texts, the fourteen report lines and the window.
#include "analysis/analysis_window.h"

#include <string_view>

#include "analysis/number_text.h"
#include "analysis/report_file.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "plot/new_graph.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"

namespace vellumar {

namespace {

// Pi and 2 pi to the 64 bits of the extended significand, and the exact small constants.
constexpr ExtendedReal kPi = ExtendedReal::FromParts(false, 0xc90fdaa22168c235, 1);
// Same significand as kPi with the exponent one higher, so this is exactly twice kPi, with no
// rounding of its own.
constexpr ExtendedReal kTwoPi = ExtendedReal::FromParts(false, 0xc90fdaa22168c235, 2);
constexpr ExtendedReal kZero{};
constexpr ExtendedReal kOne = ExtendedReal::FromInt(1);
constexpr ExtendedReal kTwo = ExtendedReal::FromInt(2);

constexpr Cp866String kGuardTitle{u8"Vellumar"};
constexpr Cp866String kNoFunctionText{u8"Функция не определена!"};
constexpr Cp866String kNewFunctionQuestion{u8"Задать новую функцию для исследования?"};

constexpr Cp866String kWindowTitle{u8"Анализ тригонометрической функции"};
constexpr Cp866String kWindowStatus{
    u8" Для закрытия окна нажмите ~Esc~, для сохранения результатов нажмите ~F2~"};

constexpr Cp866String kMinusInfinity{u8"Минус Бесконечность"};
constexpr Cp866String kPlusInfinity{u8"Плюс Бесконечность"};
constexpr Cp866String kInfinity{u8"Бесконечность"};
constexpr Cp866String kPiWord{u8"pi"};
constexpr Cp866String kPiSuffix{u8" pi"};
constexpr Cp866String kTimesPi{u8"*pi"};
constexpr Cp866String kZerosTail{u8"pi*k, где k - целое число"};

// The ~ that ends a label switches on the highlight for the value joined after it. It is part of
// the text, so it counts towards the line length.
constexpr Cp866String kFunctionLabel{u8"Функция: ~"};
constexpr Cp866String kAlgebraHeading{u8"--------- АЛГЕБРА -----------"};
constexpr Cp866String kDerivativeLabel{u8"Производная функции: ~"};
constexpr Cp866String kPeriodLabel{u8"Период функции: ~"};
constexpr Cp866String kLeastLabel{u8"Наименьшее значение: ~"};
constexpr Cp866String kGreatestLabel{u8"Наибольшее значение: ~"};
constexpr Cp866String kZerosLabel{u8"Нули функции: ~"};
constexpr Cp866String kPhysicsHeading{u8"--------- ФИЗИКА ------------"};
constexpr Cp866String kOscillationPeriodLabel{u8"Период колебаний (с): ~"};
constexpr Cp866String kFrequencyLabel{u8"Частота колебаний (Гц): ~"};
constexpr Cp866String kCyclicFrequencyLabel{u8"Циклическая частота (рад/с): ~"};
constexpr Cp866String kAmplitudeLabel{u8"Амплитуда колебаний (м): ~"};
constexpr Cp866String kPhaseLabel{u8"Начальная фаза (рад): ~"};

// FormatReal of a result once it has been rounded to a stored real.
Text FormatResult(ExtendedReal value) {
  // FormatReal gives at most two decimals and drops a closing zero: 2/3 becomes "0.67", 1/2
  // becomes "0.5" and 2 becomes "2".
  return FormatReal(StoredReal::Round(value));
}

// The zeros of sin and tg, x = -C/B + k*pi/B; also the tail of the cos and ctg zeros.
Text BuildZerosTail(ExtendedReal b, ExtendedReal c) {
  // For B = 2 and C = 1 the parts are "-0.5", "+", "0.5*" and the fixed ending, so the text starts
  // "-0.5+0.5*pi*k". B must not be 0, as both parts divide by it.
  Text zeros;
  // With C = 0 the offset is left out, so the text doesn't start with "0+".
  if (c != kZero) {
    zeros += FormatResult((-c) / b);
    zeros += '+';
  }
  // The sign of the step doesn't matter because k runs over all whole numbers, and a step of 1 is
  // written as plain "pi*k".
  if (Abs(b) != kOne) {
    zeros += FormatResult(Abs(kOne / b));
    zeros += '*';
  }
  zeros += kZerosTail.view();
  return zeros;
}

// Cos and ctg have their zeros shifted by pi/(2B).
Text BuildShiftedZeros(ExtendedReal b, const Text& tail) {
  // The shift is counted in units of pi: B = 2 gives 1/4, written "0.25*pi", while B = 0.5 gives
  // exactly 1, written "pi". It keeps the sign of B.
  const ExtendedReal shift = kOne / (b * kTwo);
  Text zeros;
  if (shift == kOne) {
    zeros = kPiWord.view();
  } else {
    zeros = FormatResult(shift);
    zeros += kTimesPi.view();
  }
  // A tail with a negative offset brings its own sign. B = 2 and C = 1 give
  // "0.25*pi-0.5+0.5*pi*k", where an unconditional plus would give "+-".
  if (tail.empty() || tail.front() != '-') zeros += '+';
  zeros += tail;
  return zeros;
}

// Code page 866 has one byte per letter, so cutting by bytes never splits a letter. The label is
// kept first and a long value loses its end.
Text Line(std::string_view label, std::string_view value) {
  Text line(label);
  line += value;
  if (line.size() > kReportLineLength) line.resize(kReportLineLength);
  return line;
}

}  // namespace

AnalysisTexts ComputeAnalysisTexts(const FunctionModel& model) {
  const ExtendedReal a = model.a.value();
  const ExtendedReal b = model.b.value();
  const ExtendedReal c = model.c.value();
  // Sin and cos are bounded and repeat every 2*pi/|B|; the other kinds are treated as unbounded
  // with period pi/|B|. This one flag chooses between the two sets of formulas below.
  const bool periodic_wave = model.kind == FunctionKind::kSin || model.kind == FunctionKind::kCos;
  AnalysisTexts texts;

  if (periodic_wave) {
    // The factor before pi is 2/|B|, so |B| = 2 is the case where it is 1 and goes unwritten; B =
    // 4 gives "0.5 pi".
    if (Abs(b) == kTwo) {
      texts.period = kPiWord.view();
    } else {
      texts.period = FormatResult(Abs(kTwo / b));
      texts.period += kPiSuffix.view();
    }
    // Abs makes the order right for a negative A too: A = -3 gives least "-3" and greatest "3".
    texts.least = FormatResult(-Abs(a));
    texts.greatest = FormatResult(Abs(a));
  } else {
    if (Abs(b) == kOne) {
      texts.period = kPiWord.view();
    } else {
      texts.period = FormatResult(Abs(kOne / b));
      texts.period += kPiSuffix.view();
    }
    texts.least = kMinusInfinity.view();
    texts.greatest = kPlusInfinity.view();
  }

  const Text tail = BuildZerosTail(b, c);
  const bool shifted = model.kind == FunctionKind::kCos || model.kind == FunctionKind::kCtg;
  texts.zeros = shifted ? BuildShiftedZeros(b, tail) : tail;

  if (periodic_wave) {
    // Here pi is multiplied out, unlike in texts.period: B = 2 gives "3.14" and "0.32". The
    // frequency is worked out from B itself, not from the rounded period text.
    texts.oscillation_period = FormatResult(Abs(kTwoPi / b));
    texts.frequency = FormatResult(Abs(b / kTwoPi));
  } else {
    texts.oscillation_period = FormatResult(Abs(kPi / b));
    texts.frequency = FormatResult(Abs(b / kPi));
  }
  texts.cyclic_frequency = FormatResult(Abs(b));
  texts.amplitude = periodic_wave ? texts.greatest : Text(kInfinity.view());
  // C is already a stored real, so it needs no rounding first, and it keeps its sign.
  texts.phase = FormatReal(model.c);
  return texts;
}

ReportLines BuildReportLines(const FunctionModel& model, const AnalysisTexts& texts) {
  const Text derivative = BuildDerivativeText(model.kind, model.a, model.b, model.c);
  // The order here is the order on the screen and in the saved file. An entry too few would still
  // compile and leave the last line empty.
  return ReportLines{
      Line(kFunctionLabel, model.text),
      Line(kAlgebraHeading, {}),
      Line(kDerivativeLabel, derivative),
      Line(kPeriodLabel, texts.period),
      Line(kLeastLabel, texts.least),
      Line(kGreatestLabel, texts.greatest),
      Line(kZerosLabel, texts.zeros),
      Text{},
      Line(kPhysicsHeading, {}),
      Line(kOscillationPeriodLabel, texts.oscillation_period),
      Line(kFrequencyLabel, texts.frequency),
      Line(kCyclicFrequencyLabel, texts.cyclic_frequency),
      Line(kAmplitudeLabel, texts.amplitude),
      Line(kPhaseLabel, texts.phase),
  };
}

ReportLines BuildReportLines(const FunctionModel& model) {
  return BuildReportLines(model, ComputeAnalysisTexts(model));
}

void ShowAnalysis(Platform& platform, PlotState& state) {
  // B is a divisor throughout the analysis, so B = 0 must not get past this loop. It is tested
  // again after NewGraph, and a refusal returns before the screen has been saved or changed.
  while (state.function_model.b.value() == kZero) {
    ShowMessage(platform, state, kGuardTitle, kNoFunctionText);
    if (!Confirm(platform, state, kNewFunctionQuestion)) return;
    NewGraph(platform, state);
  }

  SaveScreenRect(platform, state);
  // The nine value texts are ready before the window is drawn: a failure among them leaves the
  // screen untouched.
  const AnalysisTexts texts = ComputeAnalysisTexts(state.function_model);

  const Rect& window = kTextWindowRect;
  const Rect& panel = kTextPanelRect;
  DrawWindow(platform, state, window.left, window.top, window.right, window.bottom, kWindowTitle,
             kWindowStatus);
  DrawSunkenBox(platform.graphics(), panel.left, panel.top, panel.right, panel.bottom, kLightGrey,
                kWhite, kDarkGrey);
  // The derivative is written only now, so a failure in it (a coefficient beyond the 32-bit
  // whole-number test) leaves the empty window on the screen under the error box.
  const ReportLines lines = BuildReportLines(state.function_model, texts);
  // Rows are counted from 1, the array from 0.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Kept as the DOS version did it: no line closes its highlight, the value stays magenta.
    DrawMarkedText(platform.screen(), kTextLineX, TextLineRow(i + 1), lines[i], state.font);
  }
  // The views borrow from lines, which lives until the function returns.
  AnnounceWindow(platform, AnnouncementKind::kWindow, kWindowTitle,
                 std::vector<std::string_view>(lines.begin(), lines.end()), kWindowStatus);

  do {
    WaitKey(platform, state.last_key);
  } while (state.last_key != kKeyEsc && state.last_key != kKeyF2);
  // The choice is taken before the calls below receive the changeable state, so it doesn't depend
  // on what they leave in last_key.
  const bool save = state.last_key == kKeyF2;

  // The screen is put back before SaveReport asks for a file name, so that dialog doesn't open
  // over the analysis window.
  RestoreScreenRect(platform, state);
  platform.Announce(AnnouncementKind::kClosed, kWindowTitle);
  ShowStatus(platform, state, kMainMenuHint);
  // The file gets the very lines that were shown, including any cut made by Line.
  if (save) SaveReport(platform, state, lines);
}

}  // namespace vellumar
