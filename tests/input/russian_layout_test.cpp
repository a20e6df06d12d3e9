// The Russian layout read back as the Latin keys under it.
#include "input/russian_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"

namespace vellumar {
namespace {

// Converts UTF-8 text to code page 866, as if typed on the Russian layout, and maps it byte by
// byte through LatinOnSameKey to get the characters on the same keys. One test compares whole
// strings, and the other goes over all 256 byte values. The text must be representable in the code
// page, because the conversion result is dereferenced unchecked.
std::string OnSameKeys(std::string_view utf8) {
  const std::string typed = *Utf8ToCp866(utf8);
  std::string out;
  for (const char byte : typed) {
    out += static_cast<char>(LatinOnSameKey(static_cast<std::uint8_t>(byte)));
  }
  return out;
}

TEST(RussianLayout, EachLetterIsTheLatinCharacterOfItsKey) {
  struct Case {
    const char* typed;
    const char* latin;
  };
  const Case cases[] = {
      {"ышт(ч)", "sin(x)"},
      {"ЫШТ(Ч)", "SIN(X)"},
      {"2сщы(3ч+1ю5)", "2cos(3x+1.5)"},
      {"ЕП(Ч)-СЕП(Ч)", "TG(X)-CTG(X)"},
      {"йцукенгшщзхъ", "qwertyuiop[]"},
      {"фывапролджэ", "asdfghjkl;'"},
      {"ячсмитьбюё", "zxcvbnm,.`"},
      {"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ", "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~"},
      // Latin letters, digits and signs are kept as they are.
      {"sin(2x)+0.5 ~", "sin(2x)+0.5 ~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(OnSameKeys(c.typed), c.latin);
  }
}

TEST(RussianLayout, BytesThatAreNoCyrillicLetterStay) {
  for (int byte = 0; byte < 256; ++byte) {
    // Two ranges, because the code page puts its box-drawing characters between the letters п
    // (0xAF) and р (0xE0).
    const bool cyrillic_letter = (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xF1);
    const auto b = static_cast<std::uint8_t>(byte);
    if (cyrillic_letter) {
      EXPECT_LT(LatinOnSameKey(b), 0x80) << byte;
    } else {
      EXPECT_EQ(LatinOnSameKey(b), b) << byte;
    }
  }
}

}  // namespace
}  // namespace vellumar
