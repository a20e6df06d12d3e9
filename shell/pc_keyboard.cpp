// The table of the standard PC keyboard, and what hosts and key scripts read from it.
#include "shell/pc_keyboard.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/cp866.h"

namespace vellumar {

namespace {

// How a key comes by the character of its word.
enum class Typing : std::uint8_t {
  kFixed,          // words of its own, whatever the layout types
  kLayout,         // the character the layout typed; nothing typed (a dead key), no word
  kLetter,         // as kLayout, and Ctrl gives the control character of the layout's letter
  kLayoutOrFixed,  // the character typed if any, else its own words: the numeric pad's keys
};

// How a key script names the key.
enum class Naming : std::uint8_t {
  kNone,
  kAlone,                // "Enter"
  kWithModifier,         // only after a modifier: "Ctrl-Q", "Alt-1"
  kAloneOrWithModifier,  // "F1", "Shift-F1"
};

using Word = std::optional<KeyCode>;
// A word as the table writes it: the scan code in the high byte, the character in the low one.
// W(0x1C0D) is Enter's scan code 0x1C with the carriage return 0x0D.
constexpr Word W(std::uint16_t word) {
  return KeyCode(word);
}
// No word at all, which differs from W(0x0000): that one is a real word, stored for Ctrl-Break.
constexpr Word kNo = std::nullopt;
// Outside 0..9, because 0 is itself a digit, the one on Ins.
constexpr std::int8_t kNoDigit = -1;

// All that is known of one key. The words typed at the keyboard, the words of a script's text and
// the names in key scripts are derived from these rows, so a change to a row changes them
// together.
struct KeyRow {
  PcKey key;
  std::string_view name;
  Naming naming;
  Typing typing;
  // Either empty or exactly two characters, since CharacterOf indexes the second one for Shift. A
  // kLetter row must not leave it empty: its first character gives the control character in
  // TypingOfCharacters.
  std::u32string_view us;       // what it types unshifted and shifted; empty: no character
  std::u32string_view russian;  // the same on the standard Russian (ЙЦУКЕН) layout
  // The words without a modifier and with each one. Keys that type a character on the layout
  // make their word from it instead; a letter key's Ctrl word is that of its US letter.
  Word plain;
  // For a key that types by the layout this is reached only when no character came with it, which
  // is why the digits and letters have none here.
  Word shifted;
  // For a kLetter key this is the fallback, used when the layout has no Latin letter on the key.
  Word ctrl;
  // The high byte need not be the key's own scan code: Alt-1 is 0x7800 although the key 1 has scan
  // code 0x02. The word therefore has to be listed and cannot be built from the key.
  Word alt;
  // Read for Alt codes only; a digit typed with Num Lock on reaches KeyWord as its character.
  std::int8_t keypad_digit;
};

constexpr Naming kName = Naming::kAlone;
constexpr Naming kModName = Naming::kWithModifier;
constexpr Naming kBothNames = Naming::kAloneOrWithModifier;
constexpr Naming kNoName = Naming::kNone;
constexpr Typing kFixed = Typing::kFixed;
constexpr Typing kLayout = Typing::kLayout;
constexpr Typing kLetter = Typing::kLetter;
// The one short name that differs in sense from its value: the numeric pad's rows use it, though
// the pad's star, minus and plus are kFixed.
constexpr Typing kPad = Typing::kLayoutOrFixed;

// The standard keyboard in the order of its scan codes. Where only the enhanced keyboard's own
// service has a word (Alt-Enter, Alt-Esc, Ctrl-Up, Alt-[ ...) there is none; F11 and F12, which
// that service alone delivers, are left out.
// clang-format off
constexpr std::array<KeyRow, 84> kKeys = {{
    // key                       name         naming     typing   US     Russian  none       Shift      Ctrl       Alt        pad
    {PcKey::kEsc,               "Esc",       kName,     kFixed,  U"",   U"",     W(0x011B), W(0x011B), W(0x011B), kNo,       kNoDigit},
    {PcKey::k1,                 "1",         kModName,  kLayout, U"1!", U"1!",   kNo,       kNo,       kNo,       W(0x7800), kNoDigit},
    {PcKey::k2,                 "2",         kModName,  kLayout, U"2@", U"2\"",  kNo,       kNo,       W(0x0300), W(0x7900), kNoDigit},
    {PcKey::k3,                 "3",         kModName,  kLayout, U"3#", U"3№",   kNo,       kNo,       kNo,       W(0x7A00), kNoDigit},
    {PcKey::k4,                 "4",         kModName,  kLayout, U"4$", U"4;",   kNo,       kNo,       kNo,       W(0x7B00), kNoDigit},
    {PcKey::k5,                 "5",         kModName,  kLayout, U"5%", U"5%",   kNo,       kNo,       kNo,       W(0x7C00), kNoDigit},
    {PcKey::k6,                 "6",         kModName,  kLayout, U"6^", U"6:",   kNo,       kNo,       W(0x071E), W(0x7D00), kNoDigit},
    {PcKey::k7,                 "7",         kModName,  kLayout, U"7&", U"7?",   kNo,       kNo,       kNo,       W(0x7E00), kNoDigit},
    {PcKey::k8,                 "8",         kModName,  kLayout, U"8*", U"8*",   kNo,       kNo,       kNo,       W(0x7F00), kNoDigit},
    {PcKey::k9,                 "9",         kModName,  kLayout, U"9(", U"9(",   kNo,       kNo,       kNo,       W(0x8000), kNoDigit},
    {PcKey::k0,                 "0",         kModName,  kLayout, U"0)", U"0)",   kNo,       kNo,       kNo,       W(0x8100), kNoDigit},
    {PcKey::kMinus,             "",          kNoName,   kLayout, U"-_", U"-_",   kNo,       kNo,       W(0x0C1F), W(0x8200), kNoDigit},
    {PcKey::kEquals,            "",          kNoName,   kLayout, U"=+", U"=+",   kNo,       kNo,       kNo,       W(0x8300), kNoDigit},
    {PcKey::kBackspace,         "Backspace", kName,     kFixed,  U"",   U"",     W(0x0E08), W(0x0E08), W(0x0E7F), kNo,       kNoDigit},
    {PcKey::kTab,               "Tab",       kName,     kFixed,  U"",   U"",     W(0x0F09), W(0x0F00), kNo,       kNo,       kNoDigit},
    {PcKey::kQ,                 "Q",         kModName,  kLetter, U"qQ", U"йЙ",   kNo,       kNo,       W(0x1011), W(0x1000), kNoDigit},
    {PcKey::kW,                 "W",         kModName,  kLetter, U"wW", U"цЦ",   kNo,       kNo,       W(0x1117), W(0x1100), kNoDigit},
    {PcKey::kE,                 "E",         kModName,  kLetter, U"eE", U"уУ",   kNo,       kNo,       W(0x1205), W(0x1200), kNoDigit},
    {PcKey::kR,                 "R",         kModName,  kLetter, U"rR", U"кК",   kNo,       kNo,       W(0x1312), W(0x1300), kNoDigit},
    {PcKey::kT,                 "T",         kModName,  kLetter, U"tT", U"еЕ",   kNo,       kNo,       W(0x1414), W(0x1400), kNoDigit},
    {PcKey::kY,                 "Y",         kModName,  kLetter, U"yY", U"нН",   kNo,       kNo,       W(0x1519), W(0x1500), kNoDigit},
    {PcKey::kU,                 "U",         kModName,  kLetter, U"uU", U"гГ",   kNo,       kNo,       W(0x1615), W(0x1600), kNoDigit},
    {PcKey::kI,                 "I",         kModName,  kLetter, U"iI", U"шШ",   kNo,       kNo,       W(0x1709), W(0x1700), kNoDigit},
    {PcKey::kO,                 "O",         kModName,  kLetter, U"oO", U"щЩ",   kNo,       kNo,       W(0x180F), W(0x1800), kNoDigit},
    {PcKey::kP,                 "P",         kModName,  kLetter, U"pP", U"зЗ",   kNo,       kNo,       W(0x1910), W(0x1900), kNoDigit},
    {PcKey::kLeftBracket,       "",          kNoName,   kLayout, U"[{", U"хХ",   kNo,       kNo,       W(0x1A1B), kNo,       kNoDigit},
    {PcKey::kRightBracket,      "",          kNoName,   kLayout, U"]}", U"ъЪ",   kNo,       kNo,       W(0x1B1D), kNo,       kNoDigit},
    {PcKey::kEnter,             "Enter",     kName,     kFixed,  U"",   U"",     W(0x1C0D), W(0x1C0D), W(0x1C0A), kNo,       kNoDigit},
    {PcKey::kCtrl,              "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kA,                 "A",         kModName,  kLetter, U"aA", U"фФ",   kNo,       kNo,       W(0x1E01), W(0x1E00), kNoDigit},
    {PcKey::kS,                 "S",         kModName,  kLetter, U"sS", U"ыЫ",   kNo,       kNo,       W(0x1F13), W(0x1F00), kNoDigit},
    {PcKey::kD,                 "D",         kModName,  kLetter, U"dD", U"вВ",   kNo,       kNo,       W(0x2004), W(0x2000), kNoDigit},
    {PcKey::kF,                 "F",         kModName,  kLetter, U"fF", U"аА",   kNo,       kNo,       W(0x2106), W(0x2100), kNoDigit},
    {PcKey::kG,                 "G",         kModName,  kLetter, U"gG", U"пП",   kNo,       kNo,       W(0x2207), W(0x2200), kNoDigit},
    {PcKey::kH,                 "H",         kModName,  kLetter, U"hH", U"рР",   kNo,       kNo,       W(0x2308), W(0x2300), kNoDigit},
    {PcKey::kJ,                 "J",         kModName,  kLetter, U"jJ", U"оО",   kNo,       kNo,       W(0x240A), W(0x2400), kNoDigit},
    {PcKey::kK,                 "K",         kModName,  kLetter, U"kK", U"лЛ",   kNo,       kNo,       W(0x250B), W(0x2500), kNoDigit},
    {PcKey::kL,                 "L",         kModName,  kLetter, U"lL", U"дД",   kNo,       kNo,       W(0x260C), W(0x2600), kNoDigit},
    {PcKey::kSemicolon,         "",          kNoName,   kLayout, U";:", U"жЖ",   kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kApostrophe,        "",          kNoName,   kLayout, U"'\"", U"эЭ",  kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kGrave,             "",          kNoName,   kLayout, U"`~", U"ёЁ",   kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kLeftShift,         "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kBackslash,         "",          kNoName,   kLayout, U"\\|", U"\\/", kNo,       kNo,       W(0x2B1C), kNo,       kNoDigit},
    {PcKey::kZ,                 "Z",         kModName,  kLetter, U"zZ", U"яЯ",   kNo,       kNo,       W(0x2C1A), W(0x2C00), kNoDigit},
    {PcKey::kX,                 "X",         kModName,  kLetter, U"xX", U"чЧ",   kNo,       kNo,       W(0x2D18), W(0x2D00), kNoDigit},
    {PcKey::kC,                 "C",         kModName,  kLetter, U"cC", U"сС",   kNo,       kNo,       W(0x2E03), W(0x2E00), kNoDigit},
    {PcKey::kV,                 "V",         kModName,  kLetter, U"vV", U"мМ",   kNo,       kNo,       W(0x2F16), W(0x2F00), kNoDigit},
    {PcKey::kB,                 "B",         kModName,  kLetter, U"bB", U"иИ",   kNo,       kNo,       W(0x3002), W(0x3000), kNoDigit},
    {PcKey::kN,                 "N",         kModName,  kLetter, U"nN", U"тТ",   kNo,       kNo,       W(0x310E), W(0x3100), kNoDigit},
    {PcKey::kM,                 "M",         kModName,  kLetter, U"mM", U"ьЬ",   kNo,       kNo,       W(0x320D), W(0x3200), kNoDigit},
    {PcKey::kComma,             "",          kNoName,   kLayout, U",<", U"бБ",   kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kPeriod,            "",          kNoName,   kLayout, U".>", U"юЮ",   kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kSlash,             "",          kNoName,   kLayout, U"/?", U".,",   kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kRightShift,        "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kKeypadStar,        "",          kNoName,   kFixed,  U"",   U"",     W(0x372A), W(0x372A), W(0x7200), kNo,       kNoDigit},
    {PcKey::kAlt,               "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kSpace,             "Space",     kName,     kFixed,  U"  ", U"  ",   W(0x3920), W(0x3920), W(0x3920), W(0x3920), kNoDigit},
    {PcKey::kCapsLock,          "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       kNo,       kNo,       kNoDigit},
    {PcKey::kF1,                "F1",        kBothNames, kFixed, U"",   U"",     W(0x3B00), W(0x5400), W(0x5E00), W(0x6800), kNoDigit},
    {PcKey::kF2,                "F2",        kBothNames, kFixed, U"",   U"",     W(0x3C00), W(0x5500), W(0x5F00), W(0x6900), kNoDigit},
    {PcKey::kF3,                "F3",        kBothNames, kFixed, U"",   U"",     W(0x3D00), W(0x5600), W(0x6000), W(0x6A00), kNoDigit},
    {PcKey::kF4,                "F4",        kBothNames, kFixed, U"",   U"",     W(0x3E00), W(0x5700), W(0x6100), W(0x6B00), kNoDigit},
    {PcKey::kF5,                "F5",        kBothNames, kFixed, U"",   U"",     W(0x3F00), W(0x5800), W(0x6200), W(0x6C00), kNoDigit},
    {PcKey::kF6,                "F6",        kBothNames, kFixed, U"",   U"",     W(0x4000), W(0x5900), W(0x6300), W(0x6D00), kNoDigit},
    {PcKey::kF7,                "F7",        kBothNames, kFixed, U"",   U"",     W(0x4100), W(0x5A00), W(0x6400), W(0x6E00), kNoDigit},
    {PcKey::kF8,                "F8",        kBothNames, kFixed, U"",   U"",     W(0x4200), W(0x5B00), W(0x6500), W(0x6F00), kNoDigit},
    {PcKey::kF9,                "F9",        kBothNames, kFixed, U"",   U"",     W(0x4300), W(0x5C00), W(0x6600), W(0x7000), kNoDigit},
    {PcKey::kF10,               "F10",       kBothNames, kFixed, U"",   U"",     W(0x4400), W(0x5D00), W(0x6700), W(0x7100), kNoDigit},
    {PcKey::kNumLock,           "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       kNo,       kNo,       kNoDigit},
    // Ctrl-Break: the BIOS stores the word 0, which the peek service cannot tell from no key.
    {PcKey::kScrollLock,        "",          kNoName,   kFixed,  U"",   U"",     kNo,       kNo,       W(0x0000), kNo,       kNoDigit},
    {PcKey::kHome,              "Home",      kName,     kPad,    U"",   U"",     W(0x4700), W(0x4700), W(0x7700), kNo,       7},
    {PcKey::kUp,                "Up",        kName,     kPad,    U"",   U"",     W(0x4800), W(0x4800), kNo,       kNo,       8},
    {PcKey::kPgUp,              "PgUp",      kName,     kPad,    U"",   U"",     W(0x4900), W(0x4900), W(0x8400), kNo,       9},
    {PcKey::kKeypadMinus,       "",          kNoName,   kFixed,  U"",   U"",     W(0x4A2D), W(0x4A2D), kNo,       kNo,       kNoDigit},
    {PcKey::kLeft,              "Left",      kName,     kPad,    U"",   U"",     W(0x4B00), W(0x4B00), W(0x7300), kNo,       4},
    {PcKey::kKeypad5,           "",          kNoName,   kPad,    U"",   U"",     kNo,       kNo,       kNo,       kNo,       5},
    {PcKey::kRight,             "Right",     kName,     kPad,    U"",   U"",     W(0x4D00), W(0x4D00), W(0x7400), kNo,       6},
    {PcKey::kKeypadPlus,        "",          kNoName,   kFixed,  U"",   U"",     W(0x4E2B), W(0x4E2B), kNo,       kNo,       kNoDigit},
    {PcKey::kEnd,               "End",       kName,     kPad,    U"",   U"",     W(0x4F00), W(0x4F00), W(0x7500), kNo,       1},
    {PcKey::kDown,              "Down",      kName,     kPad,    U"",   U"",     W(0x5000), W(0x5000), kNo,       kNo,       2},
    {PcKey::kPgDn,              "PgDn",      kName,     kPad,    U"",   U"",     W(0x5100), W(0x5100), W(0x7600), kNo,       3},
    {PcKey::kIns,               "Ins",       kName,     kPad,    U"",   U"",     W(0x5200), W(0x5200), kNo,       kNo,       0},
    {PcKey::kDel,               "Del",       kName,     kPad,    U"",   U"",     W(0x5300), W(0x5300), kNo,       kNo,       kNoDigit},
    {PcKey::kExtraBackslash,    "",          kNoName,   kLayout, U"\\|", U"\\/", kNo,       kNo,       kNo,       kNo,       kNoDigit},
}};
// clang-format on

constexpr std::uint8_t kNoRow = 0xFF;

// The row of each scan code, so that a key is found without a search.
constexpr std::array<std::uint8_t, 256> IndexRows() {
  std::array<std::uint8_t, 256> index{};
  // Zero is the row of Esc, so unused scan codes need a mark of their own; left at zero they would
  // all act as Esc.
  index.fill(kNoRow);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    // The table's 84 rows keep each index below the kNoRow mark. Two rows with the same key would
    // leave the later one in force here, while the loops over kKeys would still see both.
    index[ScanCode(kKeys[i].key)] = static_cast<std::uint8_t>(i);
  }
  return index;
}
constexpr std::array<std::uint8_t, 256> kRowOfScan = IndexRows();

// Null for a scan code without a row. Every named PcKey has one, but a value cast from a raw scan
// code may not, such as 0x57, so callers test the result before using it.
constexpr const KeyRow* RowOf(PcKey key) {
  const std::uint8_t row = kRowOfScan[ScanCode(key)];
  return row == kNoRow ? nullptr : &kKeys[row];
}

// Decides whether Ctrl may take its control character from the layout. A Cyrillic letter fails
// here, and the key then falls back to the word of its US letter.
constexpr bool IsLatinLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// The low five bits are the same for both cases: 'q' is 0x71 and 'Q' is 0x51, and both give 0x11.
// The result has this meaning for Latin letters only, so callers make sure of that first.
constexpr std::uint8_t ControlCharacterOf(char32_t latin_letter) {
  return static_cast<std::uint8_t>(latin_letter & 0x1F);
}

// A character the code page lacks becomes byte 0 rather than no byte, so the key still gives a
// word carrying its scan code.
constexpr std::uint8_t TypedByte(char32_t character) {
  return Cp866FromCodePoint(character).value_or(0);
}

constexpr std::optional<char32_t> CharacterOf(std::u32string_view pair, bool shift) {
  if (pair.empty()) return std::nullopt;
  return pair[shift ? 1 : 0];
}

// Which key types each code page 866 character in a script's text. The first found wins, in
// this order: the layout's characters (US for ASCII, Russian for the rest), the control
// characters of keys with words of their own (Enter, Tab, ...), Ctrl with a letter, Ctrl with
// another key.
constexpr std::array<KeyTyping, 256> TypingOfCharacters() {
  std::array<KeyTyping, 256> typing{};
  // Kept apart from the result because no KeyTyping value is set aside to mean an entry not yet
  // filled.
  std::array<bool, 256> found{};
  // A later claim on a character is ignored, so the order of the four loops below, and of the rows
  // within each, is the order of preference. Moving a loop changes which key a script is taken to
  // press.
  const auto take = [&](std::uint8_t character, PcKey key, KeyCode word) {
    if (found[character]) return;
    found[character] = true;
    typing[character] = KeyTyping{key, word};
  };
  // Shared characters settle by layout and then by row. The full stop stays on the period key,
  // since the Russian one on the slash key is below 0x80 and is passed over. The backslash goes to
  // kBackslash, 0x2B5C, because kExtraBackslash stands later in the table.
  for (const KeyRow& row : kKeys) {
    for (const bool shift : {false, true}) {
      if (const auto us = CharacterOf(row.us, shift); us && *us < 0x80) {
        const auto byte = static_cast<std::uint8_t>(*us);
        take(byte, row.key, KeyCode::FromParts(ScanCode(row.key), byte));
      }
      if (const auto russian = CharacterOf(row.russian, shift); russian && *russian >= 0x80) {
        // The letter й on the key Q is byte 0xA9 in code page 866, so its word is 0x10A9; the sign
        // № with Shift on the key 3 is 0xFC and gives 0x04FC.
        const std::uint8_t byte = TypedByte(*russian);
        take(byte, row.key, KeyCode::FromParts(ScanCode(row.key), byte));
      }
    }
  }
  // Gives Esc, Backspace, Tab and Enter their characters before Ctrl with a letter can claim them:
  // byte 0x0D is Enter's 0x1C0D, not Ctrl-M. The pad's star, minus and plus come too late, as the
  // first loop has already given those characters to other keys.
  for (const KeyRow& row : kKeys) {
    for (const Word& word : {row.plain, row.shifted}) {
      // Words with character 0 type nothing as text. Without this test Shift-Tab, 0x0F00, would
      // claim byte 0.
      if (word && word->character() != 0) take(word->character(), row.key, *word);
    }
  }
  for (const KeyRow& row : kKeys) {
    if (row.typing != Typing::kLetter) continue;
    const std::uint8_t control = ControlCharacterOf(row.us[0]);
    take(control, row.key, KeyCode::FromParts(ScanCode(row.key), control));
  }
  // Character 0 is accepted here, unlike in the loop for plain and shifted words: byte 0 goes to
  // Ctrl-2 with the word 0x0300, the first such row. This loop also supplies 0x1C to 0x1F and
  // 0x7F, the last by Ctrl-Backspace.
  for (const KeyRow& row : kKeys) {
    if (row.typing != Typing::kLetter && row.ctrl) take(row.ctrl->character(), row.key, *row.ctrl);
  }
  // What no key types, such as the line-drawing characters, keeps its byte with scan code 0: 0xC4
  // becomes the word 0x00C4. Every entry is thus usable, and a lookup cannot fail.
  for (std::size_t c = 0; c < typing.size(); ++c) {
    if (!found[c])
      typing[c] = KeyTyping{std::nullopt, KeyCode::FromParts(0, static_cast<std::uint8_t>(c))};
  }
  return typing;
}
constexpr std::array<KeyTyping, 256> kTypingOfCharacter = TypingOfCharacters();

// Counts the rows whose naming is one of those given. It is a separate step because NamesOf needs
// the number as a constant for the size of its array.
template <Naming... kNamings>
constexpr std::size_t CountNamed() {
  std::size_t count = 0;
  for (const KeyRow& row : kKeys) count += ((row.naming == kNamings) || ...) ? 1 : 0;
  return count;
}

// Collects key and name in table order. The test must stay the same as in CountNamed: a narrower
// one would leave blank entries at the end, a wider one would write past the array.
template <Naming... kNamings>
constexpr auto NamesOf() {
  std::array<KeyName, CountNamed<kNamings...>()> names{};
  std::size_t next = 0;
  for (const KeyRow& row : kKeys) {
    if (((row.naming == kNamings) || ...)) names[next++] = KeyName{row.key, row.name};
  }
  return names;
}
// The F-keys are in both lists, as they are named with and without a modifier. Letters and digits
// are in the second only, so "Q" by itself is not a key name.
constexpr auto kNamedAlone = NamesOf<Naming::kAlone, Naming::kAloneOrWithModifier>();
constexpr auto kNamedWithModifiers = NamesOf<Naming::kWithModifier, Naming::kAloneOrWithModifier>();

// Changes ASCII capitals only and does not depend on the locale; other bytes compare as they are.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// A plain search from the start. The names within each list differ even when case is ignored, so
// at most one entry can match.
std::optional<PcKey> FindName(std::span<const KeyName> names, std::string_view name) {
  for (const KeyName& named : names) {
    if (EqualsIgnoringCase(named.name, name)) return named.key;
  }
  return std::nullopt;
}

}  // namespace

// The modifiers are tried in the order Alt, Ctrl, then Shift or none, and each branch returns, so
// a weaker one held at the same time has no effect. An unknown key and a combination without a
// word both give none.
std::optional<KeyCode> KeyWord(PcKey key, KeyModifiers held, std::optional<char32_t> character) {
  const KeyRow* row = RowOf(key);
  if (row == nullptr) return std::nullopt;
  // The keyboard handler sees Ctrl-Break before it looks at Alt.
  if (key == PcKey::kScrollLock && held.ctrl) return row->ctrl;
  // The typed character is not looked at, so Alt-Q is 0x1000 on any layout, even if the system
  // typed something with Alt held.
  if (held.alt) return row->alt;
  if (held.ctrl) {
    // The scan code stays that of the physical key while the letter follows the layout. On a
    // layout with 'a' on the key Q, Ctrl gives 0x1001; with the Russian й there it falls through
    // to the table's 0x1011.
    if (row->typing == Typing::kLetter && character && IsLatinLetter(*character)) {
      return KeyCode::FromParts(ScanCode(key), ControlCharacterOf(*character));
    }
    return row->ctrl;
  }
  // The key Home gives 0x4737 when '7' was typed with Num Lock on, and 0x4700 when nothing was. A
  // dead key on the main block also arrives without a character, and its empty plain and shifted
  // words then give none. Enter is kFixed, so a character sent along with it is ignored.
  if (row->typing != Typing::kFixed && character) {
    return KeyCode::FromParts(ScanCode(key), TypedByte(*character));
  }
  return held.shift ? row->shifted : row->plain;
}

// Has the same form as a character entered by an Alt code: scan code 0 and the byte alone.
KeyCode WordWithoutKey(char32_t character) {
  return KeyCode::FromParts(0, TypedByte(character));
}

// Reads the table and not the system's layout, so it answers alike on every host. Space gives a
// space with and without Shift.
std::optional<char32_t> CharacterOn(PcKey key, KeyboardLayout layout, bool shift) {
  const KeyRow* row = RowOf(key);
  if (row == nullptr) return std::nullopt;
  return CharacterOf(layout == KeyboardLayout::kUs ? row->us : row->russian, shift);
}

std::optional<std::uint8_t> KeypadDigit(PcKey key) {
  const KeyRow* row = RowOf(key);
  // Del belongs to the pad but has no digit, so it is treated as any other key and ends a code
  // being entered.
  if (row == nullptr || row->keypad_digit == kNoDigit) return std::nullopt;
  return static_cast<std::uint8_t>(row->keypad_digit);
}

// Works together with KeyUp: this gathers the digits in code_, and the release of Alt hands them
// over. An empty code_ means no digit so far, which is not the same as a code of 0.
bool AltCodeEntry::KeyDown(std::optional<PcKey> key, bool on_keypad, bool alt_alone, bool repeat) {
  if (alt_alone && on_keypad && key) {
    // Each digit multiplies the code by ten and is cut to a byte at once, which gives the same
    // result as cutting the whole number at the end. For 3, 0, 0 the code goes 3, 30, 300, kept as
    // 44.
    if (const auto digit = KeypadDigit(*key)) {
      // A held digit repeats, but it was typed once.
      if (!repeat) code_ = static_cast<std::uint8_t>(code_.value_or(0) * 10 + *digit);
      // A repeated digit is claimed as well, though it adds nothing; otherwise holding it down
      // would look like an ordinary key.
      return true;
    }
  }
  // Alt repeats while it is held, so its own key-down must keep the digits. A key given as none
  // compares unequal to kAlt and drops the code like any other, as does a pad digit pressed when
  // Alt is not alone.
  if (key != PcKey::kAlt) code_.reset();
  return false;
}

std::optional<KeyCode> AltCodeEntry::KeyUp(std::optional<PcKey> key) {
  // The digit keys are let go while Alt is still down, and their releases must leave the code as
  // it is.
  if (key != PcKey::kAlt || !code_) return std::nullopt;
  const std::uint8_t entered = *code_;
  // Cleared before the test for 0, so that the next press of Alt starts afresh whatever this code
  // was.
  code_.reset();
  // Reached by typing 0 and also by any multiple of 256: the digits 2, 5, 6 end at 0.
  if (entered == 0) return std::nullopt;
  return KeyCode::FromParts(0, entered);
}

// An unsigned char covers exactly the 256 entries, so the index needs no check; with a signed type
// the upper half would index below the table.
KeyTyping KeyTypingCharacter(unsigned char cp866) {
  return kTypingOfCharacter[cp866];
}

KeyCode KeyWordForCharacter(unsigned char cp866) {
  return kTypingOfCharacter[cp866].word;
}

// Tries the whole name first, then one modifier in front of a name. Modifiers do not combine: in
// "Ctrl-Alt-Q" the rest after "ctrl-" is "Alt-Q", which is no key's name, so the result is none.
// "Shift-Enter" is refused too, since Enter is named alone only.
std::optional<NamedKey> ParseKeyName(std::string_view name) {
  if (const auto key = FindName(kNamedAlone, name)) return NamedKey{*key, {}};
  struct Prefix {
    std::string_view text;
    KeyModifiers held;
  };
  constexpr std::array<Prefix, 3> kPrefixes = {{
      {"shift-", {.shift = true}},
      {"ctrl-", {.ctrl = true}},
      {"alt-", {.alt = true}},
  }};
  for (const Prefix& prefix : kPrefixes) {
    // A name no longer than the prefix is passed over, so "Ctrl-" with nothing after it names no
    // key.
    if (name.size() <= prefix.text.size() ||
        !EqualsIgnoringCase(name.substr(0, prefix.text.size()), prefix.text)) {
      continue;
    }
    const auto key = FindName(kNamedWithModifiers, name.substr(prefix.text.size()));
    // No other prefix can match once this one has, so the search ends here.
    if (!key) return std::nullopt;
    return NamedKey{*key, prefix.held};
  }
  return std::nullopt;
}

// Hands KeyWord the character a US keyboard would type, so the result does not depend on the
// user's layout. "Shift-1" brings '!' and gives 0x0221; "Shift-F1" brings no character and takes
// the table's 0x5400.
std::optional<KeyCode> NamedKeyWord(NamedKey named) {
  return KeyWord(named.key, named.held,
                 CharacterOn(named.key, KeyboardLayout::kUs, named.held.shift));
}

// None covers two cases, a name that does not parse and a good name without a word such as
// "Ctrl-1". A caller that must tell them apart uses ParseKeyName and NamedKeyWord in turn.
std::optional<KeyCode> KeyWordForName(std::string_view name) {
  const auto named = ParseKeyName(name);
  if (!named) return std::nullopt;
  return NamedKeyWord(*named);
}

// The span points into a constant table that lasts as long as the program, so it may be kept.
std::span<const KeyName> KeysNamedAlone() {
  return kNamedAlone;
}

std::span<const KeyName> KeysNamedWithModifiers() {
  return kNamedWithModifiers;
}

}  // namespace vellumar
