// The analysis of the current function and its window.
#pragma once

#include <array>

#include "app/program_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "plot/function_model.h"

namespace vellumar {

inline constexpr std::size_t kReportLineCount = 14;
inline constexpr std::size_t kReportLineLength = 59;
using ReportLines = std::array<Text, kReportLineCount>;

// The fourteen lines for a function with B not 0; arithmetic failures propagate.
[[nodiscard]] ReportLines BuildReportLines(const FunctionModel& model);
void ShowAnalysis(Platform& platform, ProgramState& state);

}  // namespace vellumar
