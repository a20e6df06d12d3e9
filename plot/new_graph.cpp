// The F2 command that sets the current function, and the F5 demo of random graphs.
#include "plot/new_graph.h"

#include <string>
#include <utility>
#include <vector>

#include "input/keyboard.h"
#include "platform/stored_real.h"
#include "plot/function_parser.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"

namespace vellumar {

namespace {

constexpr Cp866String kNewGraphTitle{u8"Тригонометрическая функция"};
constexpr Cp866String kErrorTitle{u8"Ошибка"};
constexpr Cp866String kNotRecognisedText{u8"Не могу распознать функцию!"};
constexpr Cp866String kGraphDrawnNote{u8"Нарисован график "};

// A typed graph takes Random(8) + 8, but never the dark grey 8: that becomes light grey.
constexpr std::uint16_t kColourChoices = 8;
constexpr Colour kFirstGraphColour = 8;
constexpr Colour kTypedGraphGreyColour = kLightGrey;

constexpr int kGraphsPerPass = 3;
constexpr std::uint32_t kPauseAfterGraphMs = 500;
constexpr int kSolidFill = 1;

constexpr std::uint16_t kKindChoices = 4;
constexpr std::uint16_t kWaveFactorChoices = 6;
constexpr std::uint16_t kPoleFactorChoices = 2;
constexpr std::uint16_t kWaveDivisorChoices = 4;
constexpr std::uint16_t kPoleDivisorChoices = 3;
constexpr std::uint16_t kShiftChoices = 10;
constexpr ExtendedReal kWaveDividend = ExtendedReal::FromInt(2);
constexpr ExtendedReal kPoleDividend = ExtendedReal::FromInt(1);
constexpr ExtendedReal kShiftDivisor = ExtendedReal::FromInt(2);
constexpr ExtendedReal kOne = ExtendedReal::FromInt(1);

// A demo function as a student would type it: A·F(B·X+C) with B a whole number of halves or a
// fraction shown to two places, 1 and 0 left out where a student leaves them out.
Text WholeOrTwoPlaces(std::uint32_t numerator, std::uint32_t denominator) {
  const std::uint32_t hundredths = (numerator * 200 / denominator + 1) / 2;
  Text text = std::to_string(hundredths / 100);
  std::uint32_t fraction = hundredths % 100;
  if (fraction != 0) {
    text += '.';
    if (fraction % 10 == 0)
      fraction /= 10;
    else if (fraction < 10)
      text += '0';
    text += std::to_string(fraction);
  }
  return text;
}

Text DemoFunctionText(FunctionKind kind, std::uint32_t a, std::uint32_t b_numerator,
                      std::uint32_t b_denominator, std::uint32_t c_halves) {
  constexpr std::string_view kKindNames[] = {"SIN", "COS", "TG", "CTG"};
  Text text = a == 1 ? Text() : std::to_string(a);
  text += kKindNames[static_cast<std::size_t>(kind)];
  text += '(';
  if (b_numerator != b_denominator) text += WholeOrTwoPlaces(b_numerator, b_denominator);
  text += 'X';
  if (c_halves != 0) text += '+' + WholeOrTwoPlaces(c_halves, 2);
  text += ')';
  return text;
}

// Tells the host of a graph just drawn and of every graph the plot now holds.
void AnnounceGraph(Platform& platform, PlotState& state, Text function_text) {
  state.graphs_shown.push_back(std::move(function_text));
  Text note = kGraphDrawnNote.text();
  note += state.graphs_shown.back();
  platform.Announce(
      AnnouncementKind::kMessage, note,
      std::vector<std::string_view>(state.graphs_shown.begin(), state.graphs_shown.end()),
      Platform::Marks::kPlain);
}

}  // namespace

void NewGraph(Platform& platform, PlotState& state) {
  const Text text = InputLine(platform, state, kNewGraphTitle, InputLetters::kLatinKeys);
  ApplyFunctionText(platform, state, text);
}

void ApplyFunctionText(Platform& platform, PlotState& state, std::string_view text) {
  const Text s = UpperCase(text);
  state.plot_colour = static_cast<Colour>(platform.Random(kColourChoices) + kFirstGraphColour);
  if (state.plot_colour == kFirstGraphColour) state.plot_colour = kTypedGraphGreyColour;

  FunctionKind kind = FunctionKind::kSin;
  StoredReal a;
  StoredReal b;
  StoredReal c;
  if (!ParseFunctionText(s, kind, a, b, c)) {
    ShowMessage(platform, state, kErrorTitle, kNotRecognisedText);
    return;
  }
  PlotFunction(platform, state, kind, a, b, c, state.plot_colour, false);
  AnnounceGraph(platform, state, s);

  state.function_model.a = a;
  state.function_model.b = b;
  state.function_model.c = c;
  state.function_model.kind = kind;
  state.function_model.text = s;
}

void RunDemo(Platform& platform, PlotState& state) {
  ShowStatus(platform, state, kDemoHint);
  Graphics& graphics = platform.graphics();
  while (!KeyAvailable(platform)) {
    for (int n = 1; n <= kGraphsPerPass; ++n) {
      // The draws are taken in this order: kind, A, the divisor of B, C, colour.
      const auto kind = static_cast<FunctionKind>(platform.Random(kKindChoices));
      const bool wave = kind == FunctionKind::kSin || kind == FunctionKind::kCos;
      const std::uint16_t a_less_one =
          platform.Random(wave ? kWaveFactorChoices : kPoleFactorChoices);
      const std::uint16_t divisor_less_one =
          platform.Random(wave ? kWaveDivisorChoices : kPoleDivisorChoices);
      const std::uint16_t c_halves = platform.Random(kShiftChoices);
      const ExtendedReal a = ExtendedReal::FromInt(a_less_one) + kOne;
      const ExtendedReal divisor = ExtendedReal::FromInt(divisor_less_one) + kOne;
      const ExtendedReal b = (wave ? kWaveDividend : kPoleDividend) / divisor;
      const ExtendedReal c = ExtendedReal::FromInt(c_halves) / kShiftDivisor;
      const auto colour = static_cast<Colour>(platform.Random(kColourChoices) + kFirstGraphColour);

      PlotFunction(platform, state, kind, StoredReal::Round(a), StoredReal::Round(b),
                   StoredReal::Round(c), colour, true);
      AnnounceGraph(
          platform, state,
          DemoFunctionText(kind, a_less_one + 1u, wave ? 2u : 1u, divisor_less_one + 1u, c_halves));
      platform.Delay(kPauseAfterGraphMs);
      if (KeyAvailable(platform)) break;
    }
    graphics.SetFillStyle(kSolidFill, kBlack);
    graphics.Bar(4, 4, 635, 459);
    DrawAxes(platform, state);
    // The next graph's announcement tells the plot as it then stands.
    state.graphs_shown.clear();
  }
  // The key that ends the demo is read here, so a quit key ends the program as well.
  WaitKey(platform, state.last_key);
  ClearPlot(platform, state);
}

}  // namespace vellumar
