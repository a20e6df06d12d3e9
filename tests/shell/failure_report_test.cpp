// Where the language is not Russian the failure report is the run-time system's line, byte for
// byte: scripts and tools read it.
#include "shell/failure_report.h"

#include <gtest/gtest.h>

namespace vellumar {
namespace {

TEST(FailureReportText, InEnglishIsTheRunTimeSystemsLineForEveryNumber) {
  for (const FailureNumber number :
       {FailureNumber::kDivisionByZero, FailureNumber::kHeapOverflow,
        FailureNumber::kFloatingPointOverflow, FailureNumber::kInvalidFloatingPointOperation}) {
    SCOPED_TRACE(static_cast<int>(number));
    EXPECT_EQ(FailureReportText(number), FailureReportLine(number));
  }
}

}  // namespace
}  // namespace vellumar
