// Code page 866 at the edges: literals, round trips through UTF-8, and what is rejected.
#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumar {
namespace {

TEST(Cp866, EveryByteSurvivesARoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp866ToUtf8(all);
  EXPECT_EQ(Utf8ToCp866(utf8), all);
}

TEST(Cp866, KnownBytesOfTheProgramsTexts) {
  constexpr Cp866String kFatal{u8"Произошла ФАТАЛЬНАЯ ОШИБКА!!!"};
  EXPECT_EQ(kFatal.view().size(), 29u);
  EXPECT_EQ(static_cast<unsigned char>(kFatal.view()[0]), 0x8F);  // П
  EXPECT_EQ(Cp866ToUtf8(kFatal), "Произошла ФАТАЛЬНАЯ ОШИБКА!!!");

  struct Case {
    std::string utf8;
    std::string cp866;
  };
  const std::vector<Case> cases = {
      {"А", "\x80"}, {"Я", "\x9F"},      {"а", "\xA0"},    {"п", "\xAF"}, {"р", "\xE0"},
      {"я", "\xEF"}, {"Ё", "\xF0"},      {"ё", "\xF1"},    {"╥", "\xD2"}, {"░", "\xB0"},
      {"№", "\xFC"}, {"\u00A0", "\xFF"}, {"~F1~", "~F1~"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp866(c.utf8), c.cp866) << c.utf8;
    EXPECT_EQ(Cp866ToUtf8(c.cp866), c.utf8) << c.utf8;
  }
}

TEST(Cp866, RejectsCharactersOutsideTheCodePageAndMalformedUtf8) {
  const std::vector<std::string> rejected = {
      "€",                 // no byte in code page 866
      "☺",                 // shown for 01h, but typed as a character it has no byte
      "Ä",                 // Latin-1, not Cyrillic
      "\x80",              // a lone continuation byte
      "\xD0",              // a lead byte with nothing after it
      "\xE2\x95",          // a three-byte sequence cut short
      "\xD0\x41",          // a lead byte followed by ASCII
      "\xC0\xA2",          // an overlong quote
      "\xC1\xBF",          // an overlong DEL
      "\xE0\x80\xAF",      // an overlong slash
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xFF",
      "ok\xC0\xAFok",
  };
  for (const std::string& s : rejected) {
    EXPECT_EQ(Utf8ToCp866(s), std::nullopt) << testing::PrintToString(s);
  }
}

TEST(Cp866, DecodeUtf8TakesOneWholeCharacterOrNothing) {
  struct Case {
    std::string utf8;
    std::optional<char32_t> cp;
    std::size_t length;  // bytes taken when it decodes
  };
  const std::vector<Case> cases = {
      {"A", U'A', 1},
      {"\xD0\x96", U'Ж', 2},
      {"\xE2\x95\xA5", U'╥', 3},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"\xED\x9F\xBF", U'\uD7FF', 3},
      {"\xED\xA0\x80", std::nullopt, 0},
      {"\xF4\x90\x80\x80", std::nullopt, 0},
      {"\xF0\x8F\xBF\xBF", std::nullopt, 0},
      {"\xC2", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    const auto cp = DecodeUtf8(std::string_view(c.utf8), pos);
    EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.utf8);
    EXPECT_EQ(pos, c.cp ? c.length : 0u) << testing::PrintToString(c.utf8);
  }
}

}  // namespace
}  // namespace vellumar
