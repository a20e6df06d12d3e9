// The run-time failure's report line through the translation: its names and its frame.
#include "shell/failure_report.h"

#include "shell/translation.h"

namespace vellumar {

namespace {

std::string FailureNameText(FailureNumber number) {
  switch (number) {
    case FailureNumber::kDivisionByZero:
      return Tr("division by zero");
    case FailureNumber::kHeapOverflow:
      return Tr("heap overflow");
    case FailureNumber::kFloatingPointOverflow:
      return Tr("floating point overflow");
    case FailureNumber::kInvalidFloatingPointOperation:
      return Tr("invalid floating point operation");
  }
  return Tr("run-time failure");
}

}  // namespace

std::string FailureReportText(FailureNumber number) {
  return Tr("Runtime error {}: {}",
            {std::to_string(static_cast<int>(number)), FailureNameText(number)});
}

}  // namespace vellumar
