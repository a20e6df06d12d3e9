// The report file: the fourteen analysis lines under a typed name.
#pragma once

#include <filesystem>

#include "analysis/analysis_window.h"
#include "app/program_state.h"
#include "platform/platform.h"

namespace vellumar {

void SaveReport(Platform& platform, ProgramState& state, const ReportLines& lines);

}  // namespace vellumar
