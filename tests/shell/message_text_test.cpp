// Messages never carry a control byte from a name, and still show the name.
#include "shell/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vellumar {
namespace {

TEST(EscapedForMessage, ControlBytesNulAndBrokenUtf8AreEscapedTheRestKept) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.txt", "report.txt"},
      {std::string("a\0b", 3), R"(a\x00b)"},
      {"\x1b[31mred", R"(\x1b[31mred)"},
      {"tab\there\nline", R"(tab\x09here\x0aline)"},
      {"del\x7f", R"(del\x7f)"},
      {"\xc2\x9b"
       "2J",
       R"(\xc2\x9b2J)"},  // the C1 control sequence introducer
      {"\xff\xfe", R"(\xff\xfe)"},
      {"отчёт.txt", "отчёт.txt"},
      {R"(back\slash "quote")", R"(back\slash "quote")"},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(EscapedForMessage(text), escaped) << text;
  }
  EXPECT_EQ(QuotedForMessage(std::string("x\0", 2)), R"("x\x00")");
}

}  // namespace
}  // namespace vellumar
