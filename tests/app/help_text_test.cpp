// Reading the help text: line ends, the end of the text, long lines and the line limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/help_viewer.h"

namespace vellumar {
namespace {

// Raw file bytes are fed to ReadHelpLines through a string stream, and the returned lines are
// compared byte for byte. One table covers line ends, Ctrl-Z and the length and count limits; a
// second covers files in UTF-8 against files in code page 866. The last two tests read on from the
// same stream to see where the reader stopped.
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

// The texts of NumberedLines without their line ends, so a file of 20 lines can be checked against
// the first 14.
std::vector<std::string> NumberedLineTexts(int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

// In "a\r\n\nb" the CR LF is one end and the second LF closes an empty line. The literals with
// Ctrl-Z are split after \x1A because a hex escape would otherwise take the following "ee" as more
// digits.
TEST(HelpText, ReadsLinesAsTheWindowShowsThem) {
  const std::vector<HelpCase> cases = {
      {"empty file", "", {}},
      {"CR LF ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone ends a line too", "one\rtwo\r", {"one", "two"}},
      {"last line without an end", "one\r\ntwo", {"one", "two"}},
      {"empty lines are lines", "\r\n\r\nthree\r\n", {"", "", "three"}},
      {"LF alone ends a line", "a\nb\nc", {"a", "b", "c"}},
      {"LF after CR belongs to the line end only once", "a\r\n\nb\r\n", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"Ctrl-Z inside line 3 ends the text",
       "one\r\ntwo\r\nthr\x1A"
       "ee\r\nfour\r\n",
       {"one", "two", "thr"}},
      {"Ctrl-Z at the start shows nothing", "\x1Aone\r\n", {}},
      {"twenty lines give fourteen", NumberedLines(20), NumberedLineTexts(14)},
      {"a 300-byte line keeps 255 and skips the rest",
       Repeat('a', 255) + Repeat('b', 45) + "\r\nnext\r\n",
       {Repeat('a', 255), "next"}},
      {"LF-only file: a long line keeps 255 bytes",
       Repeat('x', 100) + "\n" + Repeat('y', 400) + "\nz\n",
       {Repeat('x', 100), Repeat('y', 255), "z"}},
      {"tildes and control bytes are kept", "~F1~ help\t\x01\r\n", {"~F1~ help\t\x01"}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.file);
    EXPECT_EQ(ReadHelpLines(in, kHelpLineCount), c.lines) << c.name;
  }
}

// Takes a string rather than a char, since a Cyrillic letter is two bytes in UTF-8.
std::string RepeatText(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The same text in UTF-8 gives the code page 866 bytes the window shows; what is not UTF-8, or
// has a letter the code page lacks, stays byte for byte.
TEST(HelpText, ReadsUtf8FilesInCodePage866Letters) {
  // Spelled out in bytes, so the expected value does not depend on the conversion being tested.
  const std::string cp866_hello = "\x8F\xE0\xA8\xA2\xA5\xE2";  // Привет
  // The limit of 255 counts letters after conversion: 300 times "ж" is 600 bytes in the file, yet
  // 255 bytes of A6 remain. In the mixed file D0 9F alone would be a valid UTF-8 letter, but E0 AE
  // is an incomplete sequence, so both lines keep their bytes.
  const std::vector<HelpCase> cases = {
      {"UTF-8 with LF ends", "Привет\n~F1~ ║ ░\n", {cp866_hello, "~F1~ \xBA \xB0"}},
      {"UTF-8 with CR LF ends", "Привет\r\nмир\r\n", {cp866_hello, "\xAC\xA8\xE0"}},
      {"a byte order mark is no letter", "\xEF\xBB\xBFПривет\r\n", {cp866_hello}},
      {"a 300-letter UTF-8 line keeps 255 letters",
       RepeatText("ж", 300) + "\nnext\n",
       {Repeat('\xA6', 255), "next"}},
      {"code page 866 bytes stay as they are", cp866_hello + "\r\n", {cp866_hello}},
      {"one line not UTF-8 makes the whole file code page 866",
       "\xD0\x9F\r\n\xE0\xAE\r\n",
       {"\xD0\x9F", "\xE0\xAE"}},
      {"a letter the code page lacks keeps the bytes",
       "€ Привет\n",
       {"\xE2\x82\xAC \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}},
      {"plain ASCII is the same either way", "one\ntwo\n", {"one", "two"}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.file);
    EXPECT_EQ(ReadHelpLines(in, kHelpLineCount), c.lines) << c.name;
  }
}

// Recognising UTF-8 must not cost the caller the rest of the stream: the next line read is still
// the fifteenth.
TEST(HelpText, Utf8FileStopsAfterTheLastLineShown) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "строка " + std::to_string(i) + "\n";
  std::istringstream in(text);
  ASSERT_EQ(ReadHelpLines(in, kHelpLineCount).size(), 14u);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "строка 15");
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
