// Code page 866: the byte encoding of every text inside the program, and its edges to UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar {

// A text of the program: code page 866 bytes, at most 255 of them where the program keeps one.
using Text = std::string;
inline constexpr std::size_t kMaxTextLength = 255;

// Unicode code points of bytes 80h..FFh.
// clang-format off
inline constexpr std::array<char32_t, 128> kCp866High = {
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};

// The PC graphics characters that the screen shows for bytes 00h..1Fh and 7Fh.
inline constexpr std::array<char32_t, 32> kCp866Control = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
// clang-format on
inline constexpr char32_t kCp866Delete = U'⌂';

// The byte of a code point in code page 866 (control characters and ASCII map to themselves).
constexpr std::optional<unsigned char> Cp866FromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kCp866High.size(); ++i) {
    if (kCp866High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

constexpr char32_t CodePointFromCp866(unsigned char byte) {
  return byte < 0x80 ? static_cast<char32_t>(byte) : kCp866High[byte - 0x80];
}

// Decodes one UTF-8 sequence at `pos`, advancing it; nullopt for malformed input.
template <typename CharT>
constexpr std::optional<char32_t> DecodeUtf8(std::basic_string_view<CharT> s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead >> 5) == 0x6) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead >> 4) == 0xE) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead >> 3) == 0x1E) {
    extra = 3, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= s.size() && extra > 0) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c >> 6) != 2) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms would let one character pass for another (C0 A2 for a quote); surrogates and
  // values past U+10FFFF are no characters at all.
  constexpr char32_t kShortestForm[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortestForm[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += 1 + extra;
  return cp;
}

// A code page 866 string made from a UTF-8 literal at compile time, so that the Russian stays
// readable in the source: `constexpr Cp866String kTitle{u8"Ошибка"};`.
template <std::size_t N>
struct Cp866String {
  char bytes[N]{};
  std::size_t size = 0;

  consteval Cp866String(const char8_t (&utf8)[N]) {
    std::u8string_view s(utf8, N - 1);
    std::size_t pos = 0;
    while (pos < s.size()) {
      const auto cp = DecodeUtf8(s, pos);
      if (!cp) throw "malformed UTF-8 in a text literal";
      const auto byte = Cp866FromCodePoint(*cp);
      if (!byte) throw "a character outside code page 866 in a text literal";
      bytes[size++] = static_cast<char>(*byte);
    }
  }
  [[nodiscard]] constexpr std::string_view view() const { return {bytes, size}; }
  constexpr operator std::string_view() const { return view(); }
  [[nodiscard]] Text text() const { return Text(view()); }
};

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Edge conversions. Utf8ToCp866 gives nullopt when a character has no byte in code page 866.
[[nodiscard]] std::optional<Text> Utf8ToCp866(std::string_view utf8);
[[nodiscard]] std::string Cp866ToUtf8(std::string_view cp866);

}  // namespace vellumar
