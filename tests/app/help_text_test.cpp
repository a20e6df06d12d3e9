// Reading the help text: line ends, the end of the text, long lines and the line limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/help_viewer.h"

namespace vellumar {
namespace {

struct HelpCase {
  const char* name;
  std::string file;
  std::vector<std::string> lines;
};

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

std::string NumberedLines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

std::vector<std::string> NumberedLineTexts(int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

TEST(HelpText, ReadsLinesAsTheWindowShowsThem) {
  const std::vector<HelpCase> cases = {
      {"empty file", "", {}},
      {"CR LF ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone ends a line too", "one\rtwo\r", {"one", "two"}},
      {"last line without an end", "one\r\ntwo", {"one", "two"}},
      {"empty lines are lines", "\r\n\r\nthree\r\n", {"", "", "three"}},
      {"LF alone is an ordinary byte", "a\nb\nc", {"a\nb\nc"}},
      {"LF after CR belongs to the line end only once", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"Ctrl-Z inside line 3 ends the text",
       "one\r\ntwo\r\nthr\x1A"
       "ee\r\nfour\r\n",
       {"one", "two", "thr"}},
      {"Ctrl-Z at the start shows nothing", "\x1Aone\r\n", {}},
      {"twenty lines give fourteen", NumberedLines(20), NumberedLineTexts(14)},
      {"a 300-byte line keeps 255 and skips the rest",
       Repeat('a', 255) + Repeat('b', 45) + "\r\nnext\r\n",
       {Repeat('a', 255), "next"}},
      {"LF-only file: one line of 255 bytes",
       Repeat('x', 100) + "\n" + Repeat('y', 400) + "\n",
       {Repeat('x', 100) + "\n" + Repeat('y', 154)}},
      {"tildes and control bytes are kept", "~F1~ help\t\x01\r\n", {"~F1~ help\t\x01"}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.file);
    EXPECT_EQ(ReadHelpLines(in, kHelpLineCount), c.lines) << c.name;
  }
}

TEST(HelpText, StopsReadingAfterTheLastLineShown) {
  std::istringstream in(NumberedLines(20));
  ASSERT_EQ(ReadHelpLines(in, kHelpLineCount).size(), 14u);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "line 15\r");
}

}  // namespace
}  // namespace vellumar
