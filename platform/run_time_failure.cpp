// Run-time failure numbers and their one-line report.
#include "platform/run_time_failure.h"

namespace vellumar {

namespace {

const char* FailureName(FailureNumber number) {
  switch (number) {
    case FailureNumber::kDivisionByZero:
      return "division by zero";
    case FailureNumber::kHeapOverflow:
      return "heap overflow";
    case FailureNumber::kFloatingPointOverflow:
      return "floating point overflow";
    case FailureNumber::kInvalidFloatingPointOperation:
      return "invalid floating point operation";
  }
  // Reached only by a number outside the four enumerators, such as one cast from another int.
  return "run-time failure";
}

}  // namespace

// The text is a string literal, so the pointer outlives the exception and nothing here allocates.
const char* RunTimeFailure::what() const noexcept {
  return FailureName(number_);
}

std::string FailureReportLine(FailureNumber number) {
  // A scoped enum needs the cast; kHeapOverflow gives "Runtime error 203: heap overflow".
  return "Runtime error " + std::to_string(static_cast<int>(number)) + ": " + FailureName(number);
}

void RaiseFailure(FailureNumber number) {
  throw RunTimeFailure(number);
}

}  // namespace vellumar
