// The line that tells the user of a run-time failure nobody handled, in the user's language.
#pragma once

#include <string>

#include "platform/run_time_failure.h"

namespace vellumar {

// In English exactly FailureReportLine's text ("Runtime error 205: floating point overflow"),
// which tools read; in a Russian session the same line in Russian.
[[nodiscard]] std::string FailureReportText(FailureNumber number);

}  // namespace vellumar
