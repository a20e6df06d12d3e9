// The PC keyboard table: every key's word with each modifier on the US and the Russian layout,
// Alt codes, and the keys that type each character of a key script.
#include "shell/pc_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cp866.h"

namespace vellumar {
namespace {

using Word = std::optional<std::uint16_t>;
// Means that a key gives no word at all, which differs from the word 0x0000: Ctrl with Scroll Lock
// gives 0x0000, a real word, while Alt with it gives kNone. Hex keeps the two apart as "0000" and
// "none".
constexpr Word kNone = std::nullopt;

// One key as the BIOS keyboard service gives it. `us` and `russian` are what the key types
// unshifted and shifted on each layout (empty for a key that types nothing), and the four words
// that follow are the words with those characters typed; Ctrl and Alt give the same word on
// both layouts.
struct KeyWords {
  // Row order matters, not only the set of rows: the key script test takes the first row that
  // types a character. Backslash stands on both kBackslash and kExtraBackslash, so a script is
  // expected to give 0x2B5C and not 0x565C; moving the last row up would change that.
  PcKey key;
  // Either empty or exactly two characters, unshifted then shifted, because Typed indexes it
  // without checking the length. Space therefore lists its character twice.
  std::u32string_view us;
  std::u32string_view russian;
  // For a key that types a character, the scan code is the high byte and the character's code page
  // 866 byte the low one: q is 0x71 on scan code 0x10, so 0x1071. Keys such as F1 have a low byte
  // of zero.
  Word us_plain;
  // Shift doesn't always change just the low byte: Q goes from 0x1071 to 0x1051, but F1 goes from
  // 0x3B00 to 0x5400, so the high byte can't be taken for the scan code here.
  Word us_shifted;
  // Same scan code as in the US columns, with the Cyrillic letter's code page 866 byte: й is 0xA9,
  // so the key of Q gives 0x10A9. A key that types nothing repeats its US words.
  Word russian_plain;
  Word russian_shifted;
  // For a letter key the low byte is the Latin letter's code cut to five bits: Q is 0x51, which
  // leaves 0x11, so 0x1011. The same word is expected with Shift held too.
  Word ctrl;
  // Letter keys keep their scan code over a zero byte (Q is 0x1000), but the digit row has codes
  // of its own, from 0x7800 for 1 to 0x8100 for 0. Shift doesn't change these words either.
  Word alt;
};

// clang-format off
const KeyWords kKeyboard[] = {
    // key                   US     Russian  none    Shift   none    Shift   Ctrl    Alt
    {PcKey::kEsc,            U"",   U"",     0x011B, 0x011B, 0x011B, 0x011B, 0x011B, kNone},
    {PcKey::k1,              U"1!", U"1!",   0x0231, 0x0221, 0x0231, 0x0221, kNone,  0x7800},
    {PcKey::k2,              U"2@", U"2\"",  0x0332, 0x0340, 0x0332, 0x0322, 0x0300, 0x7900},
    {PcKey::k3,              U"3#", U"3№",   0x0433, 0x0423, 0x0433, 0x04FC, kNone,  0x7A00},
    {PcKey::k4,              U"4$", U"4;",   0x0534, 0x0524, 0x0534, 0x053B, kNone,  0x7B00},
    {PcKey::k5,              U"5%", U"5%",   0x0635, 0x0625, 0x0635, 0x0625, kNone,  0x7C00},
    {PcKey::k6,              U"6^", U"6:",   0x0736, 0x075E, 0x0736, 0x073A, 0x071E, 0x7D00},
    {PcKey::k7,              U"7&", U"7?",   0x0837, 0x0826, 0x0837, 0x083F, kNone,  0x7E00},
    {PcKey::k8,              U"8*", U"8*",   0x0938, 0x092A, 0x0938, 0x092A, kNone,  0x7F00},
    {PcKey::k9,              U"9(", U"9(",   0x0A39, 0x0A28, 0x0A39, 0x0A28, kNone,  0x8000},
    {PcKey::k0,              U"0)", U"0)",   0x0B30, 0x0B29, 0x0B30, 0x0B29, kNone,  0x8100},
    {PcKey::kMinus,          U"-_", U"-_",   0x0C2D, 0x0C5F, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {PcKey::kEquals,         U"=+", U"=+",   0x0D3D, 0x0D2B, 0x0D3D, 0x0D2B, kNone,  0x8300},
    {PcKey::kBackspace,      U"",   U"",     0x0E08, 0x0E08, 0x0E08, 0x0E08, 0x0E7F, kNone},
    {PcKey::kTab,            U"",   U"",     0x0F09, 0x0F00, 0x0F09, 0x0F00, kNone,  kNone},
    {PcKey::kQ,              U"qQ", U"йЙ",   0x1071, 0x1051, 0x10A9, 0x1089, 0x1011, 0x1000},
    {PcKey::kW,              U"wW", U"цЦ",   0x1177, 0x1157, 0x11E6, 0x1196, 0x1117, 0x1100},
    {PcKey::kE,              U"eE", U"уУ",   0x1265, 0x1245, 0x12E3, 0x1293, 0x1205, 0x1200},
    {PcKey::kR,              U"rR", U"кК",   0x1372, 0x1352, 0x13AA, 0x138A, 0x1312, 0x1300},
    {PcKey::kT,              U"tT", U"еЕ",   0x1474, 0x1454, 0x14A5, 0x1485, 0x1414, 0x1400},
    {PcKey::kY,              U"yY", U"нН",   0x1579, 0x1559, 0x15AD, 0x158D, 0x1519, 0x1500},
    {PcKey::kU,              U"uU", U"гГ",   0x1675, 0x1655, 0x16A3, 0x1683, 0x1615, 0x1600},
    {PcKey::kI,              U"iI", U"шШ",   0x1769, 0x1749, 0x17E8, 0x1798, 0x1709, 0x1700},
    {PcKey::kO,              U"oO", U"щЩ",   0x186F, 0x184F, 0x18E9, 0x1899, 0x180F, 0x1800},
    {PcKey::kP,              U"pP", U"зЗ",   0x1970, 0x1950, 0x19A7, 0x1987, 0x1910, 0x1900},
    {PcKey::kLeftBracket,    U"[{", U"хХ",   0x1A5B, 0x1A7B, 0x1AE5, 0x1A95, 0x1A1B, kNone},
    {PcKey::kRightBracket,   U"]}", U"ъЪ",   0x1B5D, 0x1B7D, 0x1BEA, 0x1B9A, 0x1B1D, kNone},
    {PcKey::kEnter,          U"",   U"",     0x1C0D, 0x1C0D, 0x1C0D, 0x1C0D, 0x1C0A, kNone},
    {PcKey::kCtrl,           U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kA,              U"aA", U"фФ",   0x1E61, 0x1E41, 0x1EE4, 0x1E94, 0x1E01, 0x1E00},
    {PcKey::kS,              U"sS", U"ыЫ",   0x1F73, 0x1F53, 0x1FEB, 0x1F9B, 0x1F13, 0x1F00},
    {PcKey::kD,              U"dD", U"вВ",   0x2064, 0x2044, 0x20A2, 0x2082, 0x2004, 0x2000},
    {PcKey::kF,              U"fF", U"аА",   0x2166, 0x2146, 0x21A0, 0x2180, 0x2106, 0x2100},
    {PcKey::kG,              U"gG", U"пП",   0x2267, 0x2247, 0x22AF, 0x228F, 0x2207, 0x2200},
    {PcKey::kH,              U"hH", U"рР",   0x2368, 0x2348, 0x23E0, 0x2390, 0x2308, 0x2300},
    {PcKey::kJ,              U"jJ", U"оО",   0x246A, 0x244A, 0x24AE, 0x248E, 0x240A, 0x2400},
    {PcKey::kK,              U"kK", U"лЛ",   0x256B, 0x254B, 0x25AB, 0x258B, 0x250B, 0x2500},
    {PcKey::kL,              U"lL", U"дД",   0x266C, 0x264C, 0x26A4, 0x2684, 0x260C, 0x2600},
    {PcKey::kSemicolon,      U";:", U"жЖ",   0x273B, 0x273A, 0x27A6, 0x2786, kNone,  kNone},
    {PcKey::kApostrophe,     U"'\"", U"эЭ",  0x2827, 0x2822, 0x28ED, 0x289D, kNone,  kNone},
    {PcKey::kGrave,          U"`~", U"ёЁ",   0x2960, 0x297E, 0x29F1, 0x29F0, kNone,  kNone},
    {PcKey::kLeftShift,      U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kBackslash,      U"\\|", U"\\/", 0x2B5C, 0x2B7C, 0x2B5C, 0x2B2F, 0x2B1C, kNone},
    {PcKey::kZ,              U"zZ", U"яЯ",   0x2C7A, 0x2C5A, 0x2CEF, 0x2C9F, 0x2C1A, 0x2C00},
    {PcKey::kX,              U"xX", U"чЧ",   0x2D78, 0x2D58, 0x2DE7, 0x2D97, 0x2D18, 0x2D00},
    {PcKey::kC,              U"cC", U"сС",   0x2E63, 0x2E43, 0x2EE1, 0x2E91, 0x2E03, 0x2E00},
    {PcKey::kV,              U"vV", U"мМ",   0x2F76, 0x2F56, 0x2FAC, 0x2F8C, 0x2F16, 0x2F00},
    {PcKey::kB,              U"bB", U"иИ",   0x3062, 0x3042, 0x30A8, 0x3088, 0x3002, 0x3000},
    {PcKey::kN,              U"nN", U"тТ",   0x316E, 0x314E, 0x31E2, 0x3192, 0x310E, 0x3100},
    {PcKey::kM,              U"mM", U"ьЬ",   0x326D, 0x324D, 0x32EC, 0x329C, 0x320D, 0x3200},
    {PcKey::kComma,          U",<", U"бБ",   0x332C, 0x333C, 0x33A1, 0x3381, kNone,  kNone},
    {PcKey::kPeriod,         U".>", U"юЮ",   0x342E, 0x343E, 0x34EE, 0x349E, kNone,  kNone},
    {PcKey::kSlash,          U"/?", U".,",   0x352F, 0x353F, 0x352E, 0x352C, kNone,  kNone},
    {PcKey::kRightShift,     U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kKeypadStar,     U"",   U"",     0x372A, 0x372A, 0x372A, 0x372A, 0x7200, kNone},
    {PcKey::kAlt,            U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kSpace,          U"  ", U"  ",   0x3920, 0x3920, 0x3920, 0x3920, 0x3920, 0x3920},
    {PcKey::kCapsLock,       U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kF1,             U"",   U"",     0x3B00, 0x5400, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {PcKey::kF2,             U"",   U"",     0x3C00, 0x5500, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {PcKey::kF3,             U"",   U"",     0x3D00, 0x5600, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {PcKey::kF4,             U"",   U"",     0x3E00, 0x5700, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {PcKey::kF5,             U"",   U"",     0x3F00, 0x5800, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {PcKey::kF6,             U"",   U"",     0x4000, 0x5900, 0x4000, 0x5900, 0x6300, 0x6D00},
    {PcKey::kF7,             U"",   U"",     0x4100, 0x5A00, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {PcKey::kF8,             U"",   U"",     0x4200, 0x5B00, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {PcKey::kF9,             U"",   U"",     0x4300, 0x5C00, 0x4300, 0x5C00, 0x6600, 0x7000},
    {PcKey::kF10,            U"",   U"",     0x4400, 0x5D00, 0x4400, 0x5D00, 0x6700, 0x7100},
    {PcKey::kNumLock,        U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kScrollLock,     U"",   U"",     kNone,  kNone,  kNone,  kNone,  0x0000, kNone},
    // The numeric pad with Num Lock off: the cursor keys.
    {PcKey::kHome,           U"",   U"",     0x4700, 0x4700, 0x4700, 0x4700, 0x7700, kNone},
    {PcKey::kUp,             U"",   U"",     0x4800, 0x4800, 0x4800, 0x4800, kNone,  kNone},
    {PcKey::kPgUp,           U"",   U"",     0x4900, 0x4900, 0x4900, 0x4900, 0x8400, kNone},
    {PcKey::kKeypadMinus,    U"",   U"",     0x4A2D, 0x4A2D, 0x4A2D, 0x4A2D, kNone,  kNone},
    {PcKey::kLeft,           U"",   U"",     0x4B00, 0x4B00, 0x4B00, 0x4B00, 0x7300, kNone},
    {PcKey::kKeypad5,        U"",   U"",     kNone,  kNone,  kNone,  kNone,  kNone,  kNone},
    {PcKey::kRight,          U"",   U"",     0x4D00, 0x4D00, 0x4D00, 0x4D00, 0x7400, kNone},
    {PcKey::kKeypadPlus,     U"",   U"",     0x4E2B, 0x4E2B, 0x4E2B, 0x4E2B, kNone,  kNone},
    {PcKey::kEnd,            U"",   U"",     0x4F00, 0x4F00, 0x4F00, 0x4F00, 0x7500, kNone},
    {PcKey::kDown,           U"",   U"",     0x5000, 0x5000, 0x5000, 0x5000, kNone,  kNone},
    {PcKey::kPgDn,           U"",   U"",     0x5100, 0x5100, 0x5100, 0x5100, 0x7600, kNone},
    {PcKey::kIns,            U"",   U"",     0x5200, 0x5200, 0x5200, 0x5200, kNone,  kNone},
    {PcKey::kDel,            U"",   U"",     0x5300, 0x5300, 0x5300, 0x5300, kNone,  kNone},
    {PcKey::kExtraBackslash, U"\\|", U"\\/", 0x565C, 0x567C, 0x565C, 0x562F, kNone,  kNone},
};
// clang-format on

std::string Hex(std::optional<KeyCode> word) {
  // Words are compared as text so that a failure prints hexadecimal in the form the tables use,
  // and a missing word prints as a readable value of its own.
  if (!word) return "none";
  // Room for four digits and the ending zero; leading zeros are kept, so 0x0300 prints as 0300.
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word->word);
  return text;
}

std::string Hex(Word word) {
  // Both branches are made an optional KeyCode, which selects the overload above; passing `word`
  // straight on would call this function again without end.
  return Hex(word ? std::optional(KeyCode(*word)) : std::nullopt);
}

// The result is what KeyWord takes as the typed character, where an empty value says that the key
// types nothing.
std::optional<char32_t> Typed(std::u32string_view pair, bool shift) {
  if (pair.empty()) return std::nullopt;
  // Needs a pair of two: for "qQ", Shift gives Q and no Shift gives q.
  return pair[shift ? 1 : 0];
}

// Pointers to members name the columns of KeyWords that belong to a layout, so one loop can check
// both layouts. A further layout needs three new columns and one more entry in kLayouts.
struct LayoutCase {
  const char* name;
  // Used for CharacterOn and to choose rows in the key script test. KeyWord is never given the
  // layout; it learns of it only through the character passed in.
  KeyboardLayout layout;
  std::u32string_view KeyWords::*characters;
  Word KeyWords::*plain;
  Word KeyWords::*shifted;
};
const LayoutCase kLayouts[] = {
    {"US", KeyboardLayout::kUs, &KeyWords::us, &KeyWords::us_plain, &KeyWords::us_shifted},
    {"Russian", KeyboardLayout::kRussian, &KeyWords::russian, &KeyWords::russian_plain,
     &KeyWords::russian_shifted},
};

// Checks two things from the same rows: that KeyWord makes the listed word from a key, its
// modifiers and the typed character, and that CharacterOn finds that character by itself.
TEST(PcKeyboard, EveryKeyGivesItsBiosWordWithEachModifierOnBothLayouts) {
  for (const KeyWords& row : kKeyboard) {
    for (const LayoutCase& layout : kLayouts) {
      // Packing the scan code with a zero low byte lets Hex print it, so it shows as the first two
      // of four digits: the key of Q appears as 1000.
      SCOPED_TRACE(testing::Message()
                   << "scan code " << Hex(KeyCode::FromParts(ScanCode(row.key), 0)) << ", "
                   << layout.name);
      // The member selection binds first, so this reads as row.*(layout.characters): the layout
      // picks the column and the row supplies the value.
      const std::u32string_view characters = row.*layout.characters;
      for (const bool shift : {false, true}) {
        const auto typed = Typed(characters, shift);
        const Word expected = shift ? row.*layout.shifted : row.*layout.plain;
        EXPECT_EQ(Hex(KeyWord(row.key, {.shift = shift}, typed)), Hex(expected))
            << (shift ? "Shift" : "no modifier");
        // Also holds for keys that type nothing, where both sides must be empty.
        EXPECT_EQ(CharacterOn(row.key, layout.layout, shift), typed) << "the layout's character";
      }
      // Ctrl and Alt, whatever the layout has on the key and with Shift held too.
      const auto typed = Typed(characters, false);
      // On the Russian layout the character passed here is Cyrillic, such as й, and the word must
      // still be 0x1011, the one the US layout gives.
      EXPECT_EQ(Hex(KeyWord(row.key, {.ctrl = true}, typed)), Hex(row.ctrl)) << "Ctrl";
      // The unshifted character is passed although Shift is held. For F1 this also shows that Ctrl
      // wins over Shift: 0x5E00 and not 0x5400.
      EXPECT_EQ(Hex(KeyWord(row.key, {.shift = true, .ctrl = true}, typed)), Hex(row.ctrl))
          << "Ctrl-Shift";
      EXPECT_EQ(Hex(KeyWord(row.key, {.alt = true}, typed)), Hex(row.alt)) << "Alt";
      EXPECT_EQ(Hex(KeyWord(row.key, {.shift = true, .alt = true}, typed)), Hex(row.alt))
          << "Alt-Shift";
    }
  }
}

// Guards the table itself, then the other side of it: scan codes without a row must give neither a
// word nor a character.
TEST(PcKeyboard, TheTableHoldsEveryKeyOfTheStandardKeyboardAndNoOther) {
  std::set<int> listed;
  // A set drops repeats, so a row listed twice in place of another key makes the count below fall
  // short.
  for (const KeyWords& row : kKeyboard) listed.insert(ScanCode(row.key));
  // 01h..53h, and the 102nd key of European keyboards.
  EXPECT_EQ(listed.size(), 0x53u + 1);
  // Tries each value a scan code byte can have, so 0x00, 0x54 and everything above the last row
  // are covered.
  for (int scan = 0; scan < 256; ++scan) {
    if (listed.count(scan) != 0) continue;
    const auto key = static_cast<PcKey>(scan);
    SCOPED_TRACE(scan);
    for (const KeyModifiers held : {KeyModifiers{}, KeyModifiers{.shift = true},
                                    KeyModifiers{.ctrl = true}, KeyModifiers{.alt = true}}) {
      // Tried with and without a character, since a typed character alone must not be enough to
      // make a word for an unknown key.
      EXPECT_FALSE(KeyWord(key, held, U'a').has_value());
      EXPECT_FALSE(KeyWord(key, held, std::nullopt).has_value());
    }
    EXPECT_FALSE(CharacterOn(key, KeyboardLayout::kUs, false).has_value());
  }
}

// Unlike the rows of kKeyboard, the character is written by hand and need not be on either known
// layout, which lets a French layout or a dead key be tested through KeyWord alone.
struct TypedCase {
  const char* what;
  PcKey key;
  KeyModifiers held;
  // Empty means that no character is known. What follows depends on the key: the apostrophe key
  // then gives nothing, while X with Ctrl falls back on its own letter.
  std::optional<char32_t> character;
  Word word;
};

// The scan code comes from the key and the low byte from the character. Ctrl with A on the key of
// Q gives 0x10 from the key and 0x61 cut to five bits, 0x01, hence 0x1001. й is no Latin letter,
// so the key's own Q is used and gives 0x1011. Home with a typed 7 gives 0x4737, where with no
// character it gives 0x4700.
TEST(PcKeyboard, TheLayoutsCharacterMakesTheWord) {
  const TypedCase cases[] = {
      // Ctrl follows the Latin letter that the layout has on the key.
      {"a French layout: Ctrl with the key labelled A", PcKey::kQ, {.ctrl = true}, U'a', 0x1001},
      {"a French layout: Ctrl with the key labelled Q", PcKey::kA, {.ctrl = true}, U'Q', 0x1E11},
      {"Ctrl with the key of Й", PcKey::kQ, {.ctrl = true}, U'й', 0x1011},
      {"Ctrl with a letter key and nothing known of it",
       PcKey::kX,
       {.ctrl = true},
       std::nullopt,
       0x2D18},
      // A character outside code page 866 types byte 0 with its key's scan code.
      {"ä on the key of A", PcKey::kA, {}, U'ä', 0x1E00},
      {"€ on the key of E", PcKey::kE, {}, U'€', 0x1200},
      {"a French layout: @ on the key of 0", PcKey::k0, {}, U'@', 0x0B40},
      // A dead key types nothing until the next key.
      {"a dead key", PcKey::kApostrophe, {}, std::nullopt, kNone},
      // The numeric pad with Num Lock on types its digits, and its point as the layout has it.
      {"keypad 7", PcKey::kHome, {}, U'7', 0x4737},
      {"keypad 5", PcKey::kKeypad5, {}, U'5', 0x4C35},
      {"keypad 0", PcKey::kIns, {}, U'0', 0x5230},
      {"keypad point", PcKey::kDel, {}, U'.', 0x532E},
      {"keypad comma", PcKey::kDel, {}, U',', 0x532C},
      {"Ctrl makes the pad the cursor block again", PcKey::kHome, {.ctrl = true}, U'7', 0x7700},
      {"the keypad's slash", PcKey::kSlash, {}, U'/', 0x352F},
      // Keys with words of their own keep them, whatever the layout types.
      {"AltGr-Space of a layout that types a no-break space", PcKey::kSpace, {}, U'\u00A0', 0x3920},
      {"keypad star", PcKey::kKeypadStar, {}, U'×', 0x372A},
      {"Enter", PcKey::kEnter, {}, U'\r', 0x1C0D},
      {"F2", PcKey::kF2, {}, U'x', 0x3C00},
      // Alt wins over Ctrl, except for Break, which the keyboard handler sees first.
      {"Ctrl-Alt-X", PcKey::kX, {.ctrl = true, .alt = true}, U'x', 0x2D00},
      {"Ctrl-Alt-F1", PcKey::kF1, {.ctrl = true, .alt = true}, std::nullopt, 0x6800},
      {"Ctrl-Alt-Break", PcKey::kScrollLock, {.ctrl = true, .alt = true}, std::nullopt, 0x0000},
      {"Alt-Break", PcKey::kScrollLock, {.alt = true}, std::nullopt, kNone},
  };
  for (const TypedCase& c : cases) {
    EXPECT_EQ(Hex(KeyWord(c.key, c.held, c.character)), Hex(c.word)) << c.what;
  }
}

// With no key there is no scan code, so the high byte is zero and the low byte is the code page
// 866 one: ё is 0xF1, giving 0x00F1.
TEST(PcKeyboard, ACharacterWithoutAKeyIsEnteredByItsCode) {
  EXPECT_EQ(WordWithoutKey(U'x').word, 0x0078);
  EXPECT_EQ(WordWithoutKey(U'ё').word, 0x00F1);
  // The euro sign has no byte in code page 866, so the low byte is zero as well.
  EXPECT_EQ(WordWithoutKey(U'€').word, 0x0000);
}

// One keyboard event as AltCodeEntry is told of it. The last two fields matter only for key-downs;
// the loop passes nothing but the key to KeyUp.
struct AltCodeStep {
  // kDown and kRepeat both go to KeyDown and differ only in its last argument, which keeps a held
  // digit from being counted again.
  enum Kind { kDown, kRepeat, kUp } kind;
  // Empty for a key that has no PcKey; such a key still has to reach the entry, because it ends a
  // code being typed.
  std::optional<PcKey> key;
  // The keypad and the separate cursor keys share PcKey values, so this alone tells a 6 from a
  // cursor movement when the key is kRight.
  bool on_keypad;
  // False when another modifier is held with Alt; a keypad digit is then not taken as part of a
  // code.
  bool alt_alone;
};

// Feeds whole key sequences to AltCodeEntry and checks both of its results: the word given at a
// key-up, and whether each key-down was taken as a digit.
TEST(PcKeyboard, AltWithKeypadDigitsEntersACharacterByItsCode) {
  using S = AltCodeStep;
  const S alt_down{S::kDown, PcKey::kAlt, false, true};
  const S alt_up{S::kUp, PcKey::kAlt, false, false};
  // A first press, not a repeat, on the keypad with Alt alone held.
  const auto pad = [](PcKey key) { return S{S::kDown, key, true, true}; };
  // Digits build a decimal number: End, Right, Ins are 1, 6, 0, so 160 or 0xA0, given with no scan
  // code. Down, 5, Home are 257, which leaves 1 after wrapping. In the held-digit case the repeat
  // is swallowed but not counted, so the code is 66 or 0x42 and not 666.
  const struct {
    const char* what;
    std::vector<S> steps;
    std::vector<std::uint16_t> words;  // given when Alt is let go
    // One value for each key-down or repeat, Alt's own included, and none for a key-up: five steps
    // with one release need four values.
    std::vector<bool> swallowed;       // which key-downs were digits of the code
  } cases[] = {
      {"1 6 0 is A0h",
       {alt_down, pad(PcKey::kEnd), pad(PcKey::kRight), pad(PcKey::kIns), alt_up},
       {0x00A0},
       {false, true, true, true}},
      {"the code wraps at 256",
       {alt_down, pad(PcKey::kDown), pad(PcKey::kKeypad5), pad(PcKey::kHome), alt_up},
       {0x0001},
       {false, true, true, true}},
      {"a code of 0 gives nothing", {alt_down, pad(PcKey::kIns), alt_up}, {}, {false, true}},
      {"a held digit counts once",
       {alt_down, pad(PcKey::kRight), S{S::kRepeat, PcKey::kRight, true, true}, pad(PcKey::kRight),
        alt_up},
       {0x0042},
       {false, true, true, true}},
      {"another key drops the code",
       {alt_down, pad(PcKey::kRight), S{S::kDown, PcKey::kX, false, true}, alt_up},
       {},
       {false, true, false}},
      {"a key the standard keyboard lacks drops it too",
       {alt_down, pad(PcKey::kRight), S{S::kDown, std::nullopt, false, true}, alt_up},
       {},
       {false, true, false}},
      {"the grey cursor keys are no digits",
       {alt_down, S{S::kDown, PcKey::kRight, false, true}, alt_up},
       {},
       {false, false}},
      {"neither is the keypad's point",
       {alt_down, pad(PcKey::kRight), pad(PcKey::kDel), alt_up},
       {},
       {false, true, false}},
      {"not with Ctrl held as well",
       {alt_down, S{S::kDown, PcKey::kRight, true, false}, alt_up},
       {},
       {false, false}},
      {"Alt again while typing the code keeps it",
       {alt_down, pad(PcKey::kRight), alt_down, pad(PcKey::kRight), alt_up},
       {0x0042},
       {false, true, false, true}},
      {"Alt without digits gives nothing", {alt_down, alt_up}, {}, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The entry carries state from one event to the next, so each case starts with a fresh one.
    AltCodeEntry entry;
    std::vector<std::uint16_t> words;
    std::vector<bool> swallowed;
    for (const S& step : c.steps) {
      if (step.kind == S::kUp) {
        // Collected in a list, so a case that must give nothing is checked against an empty one
        // and a word given twice would show.
        if (const auto word = entry.KeyUp(step.key)) words.push_back(word->word);
      } else {
        swallowed.push_back(
            entry.KeyDown(step.key, step.on_keypad, step.alt_alone, step.kind == S::kRepeat));
      }
    }
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(swallowed, c.swallowed);
  }
}

// Checks the digit table directly and again through AltCodeEntry, so that the two can't disagree.
TEST(PcKeyboard, EachDigitOfTheNumericPadEntersItsValue) {
  const struct {
    PcKey key;
    std::optional<std::uint8_t> digit;
  } cases[] = {
      {PcKey::kIns, 0},
      {PcKey::kEnd, 1},
      {PcKey::kDown, 2},
      {PcKey::kPgDn, 3},
      {PcKey::kLeft, 4},
      {PcKey::kKeypad5, 5},
      {PcKey::kRight, 6},
      {PcKey::kHome, 7},
      {PcKey::kUp, 8},
      {PcKey::kPgUp, 9},
      {PcKey::kDel, std::nullopt},
      {PcKey::kKeypadStar, std::nullopt},
      {PcKey::kKeypadMinus, std::nullopt},
      {PcKey::kKeypadPlus, std::nullopt},
      {PcKey::k7, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ScanCode(c.key));
    EXPECT_EQ(KeypadDigit(c.key), c.digit);
    // Alt, the digit and then 1: the code is the digit times ten plus one.
    AltCodeEntry entry;
    // The arguments are the key, whether it is on the keypad, whether Alt is held alone, and
    // whether this is a repeat.
    entry.KeyDown(PcKey::kAlt, false, true, false);
    // Marked as a keypad key even for k7 of the top row, so the refusal has to come from the key
    // itself and not from the flag.
    const bool digit = entry.KeyDown(c.key, true, true, false);
    // End is the digit 1. After a key that is no digit it starts a new code, so a dropped code
    // doesn't stop later digits from counting.
    entry.KeyDown(PcKey::kEnd, true, true, false);
    const auto word = entry.KeyUp(PcKey::kAlt);
    // Needed beside the check of the word: the digit 0 followed by 1 gives 1, the same as a key
    // that was no digit.
    EXPECT_EQ(digit, c.digit.has_value());
    // Ends the test here if there is no word, because the next line reads it.
    ASSERT_TRUE(word.has_value());
    // The largest code is 91, for the digit 9, so wrapping at 256 plays no part.
    EXPECT_EQ(word->word, c.digit ? *c.digit * 10 + 1 : 1);
  }
}

// A key script types a character with the key the test's table says types it (the first in the
// order of the keyboard, US layout for ASCII and Russian for the rest), with that key's word.
TEST(PcKeyboard, AScriptTypesEachCharacterWithTheKeyOfItsLayout) {
  // Indexed by code page 866 byte; an entry left empty means that no key of the table types that
  // character.
  std::vector<std::optional<std::uint16_t>> expected(256);
  for (const KeyWords& row : kKeyboard) {
    for (const LayoutCase& layout : kLayouts) {
      for (const bool shift : {false, true}) {
        const auto typed = Typed(row.*layout.characters, shift);
        if (!typed) continue;
        const bool ascii = *typed < 0x80;
        // Takes ASCII from the US layout alone and the rest from the Russian one. The full stop is
        // on both, as 0x342E and 0x352E, and only the US word is expected.
        if (ascii != (layout.layout == KeyboardLayout::kUs)) continue;
        // A character in the table with no code page 866 byte would throw here and fail the test.
        const unsigned char byte = Cp866FromCodePoint(*typed).value();
        // Keeps the first key found. The word is read without a check, so a row that lists
        // characters must also list its plain and shifted words.
        if (!expected[byte]) expected[byte] = *(shift ? row.*layout.shifted : row.*layout.plain);
      }
    }
  }
  int typed_characters = 0;
  // Starts at the space; control characters follow other rules and have a test of their own.
  for (int byte = 0x20; byte < 0x100; ++byte) {
    if (!expected[byte]) continue;
    ++typed_characters;
    const KeyTyping typing = KeyTypingCharacter(static_cast<unsigned char>(byte));
    EXPECT_EQ(Hex(typing.word), Hex(expected[byte])) << "character " << byte;
    // The key is read on the next line, so the test must stop here when there is none.
    ASSERT_TRUE(typing.key.has_value()) << byte;
    // The key and the word are separate results and must agree. This works because keys that type
    // characters keep their scan code in the high byte with and without Shift.
    EXPECT_EQ(ScanCode(*typing.key), typing.word.scan()) << byte;
  }
  // Printable ASCII, 66 Cyrillic letters and the numero sign.
  EXPECT_EQ(typed_characters, 95 + 66 + 1);
}

// Where a control character has a key of its own, that key is expected over Ctrl with a letter:
// 0x0D is Enter, 0x1C0D, and not Ctrl-M, 0x320D. Line feed is Ctrl-J, 0x240A, though Ctrl-Enter
// gives that byte too.
TEST(PcKeyboard, ControlCharactersAreTypedByTheirOwnKeysOrWithCtrl) {
  // clang-format off
  const std::uint16_t kControlWords[32] = {
      0x0300, 0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,  // NUL is Ctrl-2
      0x0E08, 0x0F09, 0x240A, 0x250B, 0x260C, 0x1C0D, 0x310E, 0x180F,  // Backspace, Tab, Enter
      0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117,
      0x2D18, 0x1519, 0x2C1A, 0x011B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,  // Esc, Ctrl-\ ] 6 -
  };
  // clang-format on
  for (int c = 0; c < 32; ++c) {
    // The index is the character itself, so the low byte of each listed word equals its place in
    // the array.
    EXPECT_EQ(Hex(KeyWordForCharacter(static_cast<unsigned char>(c))), Hex(Word{kControlWords[c]}))
        << "control character " << c;
  }
  EXPECT_EQ(KeyWordForCharacter(0x7F).word, 0x0E7F);  // Ctrl-Backspace
}

// These characters have a code page 866 byte but are on neither layout, so a script gets a word
// with a zero scan code and no key to press.
TEST(PcKeyboard, CharactersNoKeyTypesHaveNoScanCode) {
  for (const char32_t c : {U'░', U'═', U'°', U'Є', U'■', U'\u00A0'}) {
    const unsigned char byte = Cp866FromCodePoint(c).value();
    const KeyTyping typing = KeyTypingCharacter(byte);
    EXPECT_FALSE(typing.key.has_value()) << byte;
    // The byte still arrives whole: ░ is 0xB0 and gives 0x00B0.
    EXPECT_EQ(typing.word, KeyCode::FromParts(0, byte)) << byte;
  }
}

}  // namespace
}  // namespace vellumar
