// Run-time failures: the arithmetic faults and the heap, each with its DOS run-time error number.
#pragma once

#include <exception>
#include <string>

namespace vellumar {

enum class FailureNumber : int {
  kDivisionByZero = 200,
  kHeapOverflow = 203,
  kFloatingPointOverflow = 205,
  kInvalidFloatingPointOperation = 207,
};

class RunTimeFailure : public std::exception {
 public:
  explicit RunTimeFailure(FailureNumber number) : number_(number) {}
  [[nodiscard]] FailureNumber number() const { return number_; }
  [[nodiscard]] int exit_status() const { return static_cast<int>(number_); }
  [[nodiscard]] const char* what() const noexcept override;

 private:
  FailureNumber number_;
};

// The one-line report of a failure nobody handled, e.g. "Runtime error 205: floating point
// overflow". Changed from the DOS version: the failure's name where the DOS report gave the
// code address, a place in the machine code that tells a user nothing.
[[nodiscard]] std::string FailureReportLine(FailureNumber number);

[[noreturn]] void RaiseFailure(FailureNumber number);

}  // namespace vellumar
