// The F2 command that sets the current function, and the F5 demo of random graphs.
#include "plot/new_graph.h"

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
      const ExtendedReal a =
          ExtendedReal::FromInt(platform.Random(wave ? kWaveFactorChoices : kPoleFactorChoices)) +
          kOne;
      const ExtendedReal divisor =
          ExtendedReal::FromInt(platform.Random(wave ? kWaveDivisorChoices : kPoleDivisorChoices)) +
          kOne;
      const ExtendedReal b = (wave ? kWaveDividend : kPoleDividend) / divisor;
      const ExtendedReal c = ExtendedReal::FromInt(platform.Random(kShiftChoices)) / kShiftDivisor;
      const auto colour = static_cast<Colour>(platform.Random(kColourChoices) + kFirstGraphColour);

      PlotFunction(platform, state, kind, StoredReal::Round(a), StoredReal::Round(b),
                   StoredReal::Round(c), colour, true);
      platform.Delay(kPauseAfterGraphMs);
      if (KeyAvailable(platform)) break;
    }
    graphics.SetFillStyle(kSolidFill, kBlack);
    graphics.Bar(4, 4, 635, 459);
    DrawAxes(platform, state);
  }
  // The key that ends the demo is read here, so a quit key ends the program as well.
  WaitKey(platform, state.last_key);
  ClearPlot(platform, state);
}

}  // namespace vellumar
