// The analysis of the current function and its window.
#pragma once

#include <array>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "plot/function_model.h"
#include "plot/plot_state.h"

namespace vellumar {

inline constexpr std::size_t kReportLineCount = 14;
inline constexpr std::size_t kReportLineLength = 59;
using ReportLines = std::array<Text, kReportLineCount>;

// The nine results of the analysis as the window writes them.
struct AnalysisTexts {
  Text period;
  Text least;
  Text greatest;
  Text zeros;
  Text oscillation_period;
  Text frequency;
  Text cyclic_frequency;
  Text amplitude;
  Text phase;
};

// The value texts for a function with B not 0; arithmetic failures propagate.
[[nodiscard]] AnalysisTexts ComputeAnalysisTexts(const FunctionModel& model);
// The fourteen lines for a function with B not 0, from its value texts: this builds the
// derivative text, the one text made after the window is drawn; arithmetic failures propagate.
[[nodiscard]] ReportLines BuildReportLines(const FunctionModel& model, const AnalysisTexts& texts);
// The same, value texts included.
[[nodiscard]] ReportLines BuildReportLines(const FunctionModel& model);
void ShowAnalysis(Platform& platform, PlotState& state);

}  // namespace vellumar
