// The report file: the fourteen analysis lines under a typed name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "analysis/analysis_window.h"
#include "platform/platform.h"
#include "plot/plot_state.h"

namespace vellumar {

// File names are cut to this many bytes before the file is created.
inline constexpr std::size_t kReportNameLength = 79;

// The bytes of the file: every line followed by CR LF; in code page 866 each line unchanged, in
// UTF-8 its letters without the ~ colour markers.
[[nodiscard]] std::string ReportFileBytes(const ReportLines& lines,
                                          ReportEncoding encoding = ReportEncoding::kCp866);
// Writes `bytes` under a code page 866 name; false when the file could not be written whole.
// The program's one output writer does it (platform/output_file.h).
[[nodiscard]] bool WriteReportFile(std::string_view cp866_name, std::string_view bytes);
void SaveReport(Platform& platform, PlotState& state, const ReportLines& lines);

}  // namespace vellumar
