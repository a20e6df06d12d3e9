// Key scripts: the reader (key names and their words, typed characters, structure, errors) and
// the writer of tokens, which reads back as every word.
#include "shell/key_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumar {
namespace {

using ::testing::HasSubstr;

// A piece of script and the key word it should give. The word's high byte is the key's scan code
// and its low byte the character: Enter is 0x1C0D, scan code 0x1C with carriage return 0x0D.
struct WordCase {
  std::string token;
  std::uint16_t word;
};

// The one word a single-item script yields.
std::uint16_t OnlyWord(const std::string& script) {
  const KeyScript parsed = ParseKeyScript(script);
  // EXPECT, not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_EQ(parsed.items.size(), 1u) << script;
  // Guards the indexing below. 0xDEAD is expected by no case, so the caller's comparison fails
  // too; when the item count is right but the key count is not, that is the only sign.
  if (parsed.items.size() != 1 || parsed.items[0].keys.size() != 1) return 0xDEAD;
  return parsed.items[0].keys[0].word;
}

// Every name goes two ways, straight through the lookup and as a one-item script, so the lookup
// and the reader cannot drift apart.
TEST(KeyScriptNames, EveryNamedKeyGivesItsStandardBiosWord) {
  const std::vector<WordCase> cases = {
      {"F1", 0x3B00},
      {"F2", 0x3C00},
      {"F5", 0x3F00},
      {"F9", 0x4300},
      {"F10", 0x4400},
      {"Enter", 0x1C0D},
      {"Esc", 0x011B},
      {"Space", 0x3920},
      {"Backspace", 0x0E08},
      {"Tab", 0x0F09},
      {"Left", 0x4B00},
      {"Right", 0x4D00},
      {"Up", 0x4800},
      {"Down", 0x5000},
      {"Home", 0x4700},
      {"End", 0x4F00},
      {"PgUp", 0x4900},
      {"PgDn", 0x5100},
      {"Ins", 0x5200},
      {"Del", 0x5300},
      // Names do not care about letter case.
      {"enter", 0x1C0D},
      {"ESC", 0x011B},
      {"pgdn", 0x5100},
      {"f10", 0x4400},
      {"bAcKsPaCe", 0x0E08},
  };
  for (const auto& c : cases) {
    const auto word = KeyWordForName(c.token);
    // Fatal, because the next line dereferences the optional, so the first name without a word
    // ends the test.
    ASSERT_TRUE(word.has_value()) << c.token;
    EXPECT_EQ(word->word, c.word) << c.token;
    EXPECT_EQ(OnlyWord(c.token), c.word) << c.token;
  }
}

// A letter keeps its scan code under each modifier and only the low byte changes: the A key, 0x1E,
// gives 0x1E41 with Shift, 0x1E01 with Ctrl and 0x1E00 with Alt. Function keys move to other high
// bytes instead: F1 to F10 run from 0x54 to 0x5D with Shift, 0x5E to 0x67 with Ctrl and 0x68 to
// 0x71 with Alt. Digits with Alt do likewise, from 0x78 for 1 to 0x81 for 0.
TEST(KeyScriptNames, CombinationsGiveTheirStandardBiosWords) {
  const std::vector<WordCase> cases = {
      // The three quit keys and the look-alikes that must not quit.
      {"Ctrl-Q", 0x1011},
      {"Alt-X", 0x2D00},
      {"Alt-Q", 0x1000},
      {"Shift-F10", 0x5D00},
      {"Ctrl-F10", 0x6700},
      {"Alt-F10", 0x7100},
      // Function-key banks.
      {"Shift-F1", 0x5400},
      {"Ctrl-F1", 0x5E00},
      {"Alt-F1", 0x6800},
      {"Ctrl-F5", 0x6200},
      // Letters: Shift types the capital, Ctrl the control character, Alt nothing.
      {"Shift-A", 0x1E41},
      {"Shift-z", 0x2C5A},
      {"Ctrl-A", 0x1E01},
      {"Ctrl-Z", 0x2C1A},
      {"Ctrl-M", 0x320D},
      {"Alt-A", 0x1E00},
      {"Alt-M", 0x3200},
      // Digits.
      {"Alt-1", 0x7800},
      {"Alt-9", 0x8000},
      {"Alt-0", 0x8100},
      {"Shift-1", 0x0221},
      {"Shift-2", 0x0340},
      {"Shift-6", 0x075E},
      {"Shift-9", 0x0A28},
      {"Shift-0", 0x0B29},
      {"Ctrl-2", 0x0300},
      {"Ctrl-6", 0x071E},
      // Modifier names do not care about letter case either.
      {"ctrl-q", 0x1011},
      {"ALT-x", 0x2D00},
      {"shift-f10", 0x5D00},
  };
  for (const auto& c : cases) {
    const auto word = KeyWordForName(c.token);
    ASSERT_TRUE(word.has_value()) << c.token;
    EXPECT_EQ(word->word, c.word) << c.token;
    EXPECT_EQ(OnlyWord(c.token), c.word) << c.token;
  }
}

// A bare letter such as q is no name: typed characters need quotes. A combination has to be one
// that gives a word, so Ctrl-1 fails although Ctrl-2 does not.
TEST(KeyScriptNames, NamesOutsideTheListHaveNoWord) {
  for (const char* name : {"F0", "F11", "F12", "F1x", "q", "x", "Ctrl-", "Ctrl-Enter", "Shift-Tab",
                           "Ctrl-1", "Ctrl-0", "Alt-F11", "Meta-A", "Ctrl-AB", "Escape", ""}) {
    EXPECT_FALSE(KeyWordForName(name).has_value()) << name;
  }
}

// The tokens carry their own quotes, hence the raw strings. Script text is UTF-8, while the low
// byte of a word is the code page 866 character: "й" gives 0x10A9, the key at scan code 0x10 and
// the byte 0xA9. A character no key types has a zero high byte.
TEST(KeyScriptText, EachCharacterIsTypedByItsKey) {
  const std::vector<WordCase> cases = {
      // Latin and ASCII on a US keyboard.
      {R"("a")", 0x1E61},
      {R"("A")", 0x1E41},
      {R"("q")", 0x1071},
      {R"("x")", 0x2D78},
      {R"("0")", 0x0B30},
      {R"("1")", 0x0231},
      {R"(" ")", 0x3920},
      {R"("(")", 0x0A28},
      {R"x(")")x", 0x0B29},
      {R"("+")", 0x0D2B},
      {R"("-")", 0x0C2D},
      {R"(".")", 0x342E},
      {R"(",")", 0x332C},
      {R"("/")", 0x352F},
      {R"("*")", 0x092A},
      {R"("^")", 0x075E},
      {R"("~")", 0x297E},
      {R"("#")", 0x0423},
      {R"("\"")", 0x2822},
      {R"("\\")", 0x2B5C},
      {"\"\t\"", 0x0F09},
      // Cyrillic on the standard Russian layout, capitals on the same keys.
      {R"("й")", 0x10A9},
      {R"("Й")", 0x1089},
      {R"("ц")", 0x11E6},
      {R"("х")", 0x1AE5},
      {R"("ъ")", 0x1BEA},
      {R"("ф")", 0x1EE4},
      {R"("ж")", 0x27A6},
      {R"("э")", 0x28ED},
      {R"("я")", 0x2CEF},
      {R"("Я")", 0x2C9F},
      {R"("б")", 0x33A1},
      {R"("ю")", 0x34EE},
      {R"("ё")", 0x29F1},
      {R"("Ё")", 0x29F0},
      {R"("№")", 0x04FC},
      // Code page 866 characters that no key types.
      {R"("░")", 0x00B0},
      {R"("═")", 0x00CD},
      {R"("°")", 0x00F8},
      {R"("Є")", 0x00F2},
  };
  for (const auto& c : cases) EXPECT_EQ(OnlyWord(c.token), c.word) << c.token;
}

TEST(KeyScriptText, EveryCodePage866ByteKeepsItsCharacter) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int byte = 0; byte < 256; ++byte) {
    const KeyCode word = KeyWordForCharacter(static_cast<unsigned char>(byte));
    EXPECT_EQ(word.character(), byte) << byte;
  }
  // Control characters with keys of their own.
  EXPECT_EQ(KeyWordForCharacter(0x0D).word, 0x1C0D);
  // Such a code gets its own key rather than a Ctrl combination: Ctrl-M also carries 0x0D, as
  // 0x320D, yet the character 0x0D above must give Enter's 0x1C0D.
  EXPECT_EQ(KeyWordForCharacter(0x1B).word, 0x011B);
  EXPECT_EQ(KeyWordForCharacter(0x08).word, 0x0E08);
  EXPECT_EQ(KeyWordForCharacter(0x11).word, 0x1011);  // Ctrl-Q
}

// Covers all 65536 words, including those no key produces, so a written script can carry any word
// without loss.
TEST(KeyScriptToken, EveryWordReadsBackAsItself) {
  // Wider than the word on purpose: a 16-bit counter would wrap after 0xFFFF and the condition
  // would stay true for good.
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
    const KeyCode key(static_cast<std::uint16_t>(w));
    const std::string token = KeyScriptToken(key);
    const KeyScript script = ParseKeyScript(token);
    // These checks are fatal, both to protect the indexing that follows and to stop at the first
    // bad word instead of reporting thousands.
    ASSERT_EQ(script.items.size(), 1u) << token;
    ASSERT_EQ(script.items[0].keys.size(), 1u) << token;
    ASSERT_EQ(script.items[0].keys[0], key) << token << " for word " << w;
  }
}

// The cases fix which spelling wins when several would read back. Space is written by name, but
// 0x0221 as "!" and not Shift-1, and 0x1E41 as "A" and not Shift-A. The whole word has to match:
// 0x1C0A has Enter's scan code but another character, so it falls back to four hexadecimal digits.
TEST(KeyScriptToken, UsesNamesAndTextsWhereTheyExist) {
  const struct {
    std::uint16_t word;
    const char* token;
  } cases[] = {
      {0x1C0D, "Enter"},    {0x3920, "Space"},  {0x4B00, "Left"},      {0x3C00, "F2"},
      {0x1011, "Ctrl-Q"},   {0x2D00, "Alt-X"},  {0x5D00, "Shift-F10"}, {0x1E61, "\"a\""},
      {0x0A28, "\"(\""},    {0x24AE, "\"о\""},  {0x2822, "\"\\\"\""},  {0x2B5C, "\"\\\\\""},
      {0x1000, "Alt-Q"},    {0x00A0, "0x00A0"}, {0x8500, "0x8500"},    {0x0221, "\"!\""},
      {0x1E41, "\"A\""},    {0x29F1, "\"ё\""},  {0x04FC, "\"№\""},     {0x7800, "Alt-1"},
      {0x8100, "Alt-0"},    {0x0300, "Ctrl-2"}, {0x071E, "Ctrl-6"},    {0x5400, "Shift-F1"},
      {0x6700, "Ctrl-F10"}, {0x1E01, "Ctrl-A"}, {0x320D, "Ctrl-M"},    {0x0F00, "0x0F00"},
      {0x1C0A, "0x1C0A"},   {0x0000, "0x0000"}, {0x00F1, "0x00F1"},    {0x3921, "0x3921"},
      {0x0E7F, "0x0E7F"},   {0x565C, "0x565C"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyScriptToken(KeyCode(c.word)), c.token) << c.word;
}

// The page writes runs of typed characters as one text: every character's text form, put
// together in one quoted token, reads back as the same words in the same order.
TEST(KeyScriptText, CharactersJoinIntoOneTextThatReadsBack) {
  std::string text = "\"";
  std::vector<std::uint16_t> words;
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
    const KeyCode key(static_cast<std::uint16_t>(w));
    const auto inside = KeyScriptText(key);
    // Words that cannot stand inside a quoted text, such as those of Enter or F1, are left out of
    // both the text and the expected list.
    if (!inside) continue;
    // The piece goes in as it is, so it must already carry the escapes that a quote or a backslash
    // needs inside quotes.
    text += *inside;
    // The loop climbs, so the expected order is by word: characters without a key, whose high byte
    // is zero, come first, and the others follow by scan code.
    words.push_back(key.word);
  }
  // In the count below, 66 + 1 + 61 is 128, the whole upper half of the code page, so each of
  // those characters has exactly one word with a text form, as has each of the 95 printable ASCII
  // ones.
  text += "\"";
  // Printable ASCII, 66 Cyrillic letters, the numero sign and the 61 characters no key types.
  EXPECT_EQ(words.size(), 95u + 66 + 1 + 61);
  const KeyScript script = ParseKeyScript(text);
  std::vector<std::uint16_t> read;
  for (const ScriptItem& item : script.items) read.push_back(item.keys.at(0).word);
  // Comparing the full lists catches a lost, doubled or swapped character, which a comparison of
  // sizes would not.
  EXPECT_EQ(read, words);
  EXPECT_FALSE(KeyScriptText(KeyCode(0x1C0D)).has_value());  // Enter is no character of a text
  EXPECT_FALSE(KeyScriptText(KeyCode(0x00F1)).has_value());  // ё is typed with its key
  // Inside a text the blank stands for itself, although KeyScriptToken writes the same word as
  // Space.
  EXPECT_EQ(KeyScriptText(KeyCode(0x3920)), " ");
}

// Turns an item's keys into plain numbers, so that a group can be compared in one step, order
// included.
std::vector<std::uint16_t> Words(const ScriptItem& item) {
  std::vector<std::uint16_t> words;
  for (const KeyCode key : item.keys) words.push_back(key.word);
  return words;
}

TEST(KeyScriptStructure, ItemsGroupsWaitsAndShotsInOrder) {
  // Line breaks separate tokens just as blanks do, and a comment runs to the end of its line.
  const KeyScript script = ParseKeyScript(R"(
    F1 [ F2 F3 ] wait:100 Enter   # a comment: F4 is not typed
    shot:a.png wait:5 shot:dir/b.png
    0x1c0d 0XFFFF 0x0 [Esc"ab"]
  )");
  // Nine items: F1, the group, Enter, two shots, three numeric words and the last group. Waits and
  // the comment make none. The check is fatal because the lines below index up to 8.
  ASSERT_EQ(script.items.size(), 9u);
  using Kind = ScriptItem::Kind;
  EXPECT_EQ(Words(script.items[0]), (std::vector<std::uint16_t>{0x3B00}));
  EXPECT_FALSE(script.items[0].wait_ms);
  EXPECT_EQ(Words(script.items[1]), (std::vector<std::uint16_t>{0x3C00, 0x3D00}));
  EXPECT_EQ(Words(script.items[2]), (std::vector<std::uint16_t>{0x1C0D}));
  // The wait belongs to the item after it and is used up there, so the shot that follows Enter has
  // none.
  EXPECT_EQ(script.items[2].wait_ms, 100u);
  EXPECT_EQ(script.items[3].kind, Kind::kShot);
  EXPECT_EQ(script.items[3].shot_path, "a.png");
  EXPECT_FALSE(script.items[3].wait_ms);
  EXPECT_EQ(script.items[4].kind, Kind::kShot);
  EXPECT_EQ(script.items[4].shot_path, "dir/b.png");
  // A wait can hold back a shot just as it does a key.
  EXPECT_EQ(script.items[4].wait_ms, 5u);
  // Numeric words take either letter case in the prefix and the digits, and fewer than four digits
  // will do: 0x0 is the word 0x0000.
  EXPECT_EQ(Words(script.items[5]), (std::vector<std::uint16_t>{0x1C0D}));
  EXPECT_EQ(Words(script.items[6]), (std::vector<std::uint16_t>{0xFFFF}));
  EXPECT_EQ(Words(script.items[7]), (std::vector<std::uint16_t>{0x0000}));
  // No blanks are needed here, since the quote ends the name Esc. Inside a group a text adds its
  // characters to that group instead of making an item of each.
  EXPECT_EQ(Words(script.items[8]), (std::vector<std::uint16_t>{0x011B, 0x1E61, 0x3062}));
}

TEST(KeyScriptStructure, TextTypesOneItemPerCharacterAndAWaitHoldsOnlyTheFirst) {
  // The raw string needs the delimiter x because the text itself contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  const KeyScript script = ParseKeyScript(R"x(wait:40 "2sin(3x+1)" Enter)x");
  // Ten characters between the quotes and then Enter.
  ASSERT_EQ(script.items.size(), 11u);
  EXPECT_EQ(script.items[0].wait_ms, 40u);
  EXPECT_EQ(script.items[0].keys[0].word, 0x0332);
  // Starts after the first character and runs through Enter, which must not inherit the wait
  // either.
  for (std::size_t i = 1; i < script.items.size(); ++i) {
    EXPECT_FALSE(script.items[i].wait_ms) << i;
    EXPECT_EQ(script.items[i].keys.size(), 1u) << i;
  }
  EXPECT_EQ(script.items[10].keys[0].word, 0x1C0D);
}

TEST(KeyScriptStructure, WaitsAddUpAndCarryOverEmptyPieces) {
  // Two waits in a row make one of 100 + 50 = 150 for F1.
  EXPECT_EQ(ParseKeyScript("wait:100 wait:50 F1").items.at(0).wait_ms, 150u);
  // The empty text and the empty group make no items, so F1 is item 0 and still gets the 7. The
  // word wait may be in any letter case.
  EXPECT_EQ(ParseKeyScript("WAIT:7 \"\" [ ] F1").items.at(0).wait_ms, 7u);
  EXPECT_EQ(ParseKeyScript("Shot:x.png").items.at(0).shot_path, "x.png");
  // A wait with nothing after it has nothing to delay.
  EXPECT_EQ(ParseKeyScript("F1 wait:100").items.size(), 1u);
  // A script without items is valid and raises no error.
  EXPECT_TRUE(ParseKeyScript("  # only a comment\n\n").items.empty());
}

// Fifteen is the last accepted size; the error cases try sixteen. Keys count however they are
// written, so fifteen names and one text of fifteen characters both just fit.
TEST(KeyScriptStructure, AGroupHoldsUpToFifteenKeys) {
  std::string fifteen = "[";
  for (int i = 0; i < 15; ++i) fifteen += " F3";
  fifteen += " ]";
  EXPECT_EQ(ParseKeyScript(fifteen).items.at(0).keys.size(), 15u);
  EXPECT_EQ(ParseKeyScript(R"(["123456789012345"])").items.at(0).keys.size(), 15u);
}

struct ErrorCase {
  std::string script;
  std::string message;  // a part of the message, naming the token and its line
};

TEST(KeyScriptErrors, BadScriptsAreRejectedWithTheTokenAndItsLine) {
  std::string sixteen = "F1\n[";
  for (int i = 0; i < 16; ++i) sixteen += " F3";
  sixteen += " ]";
  const std::vector<ErrorCase> cases = {
      {"Enter\n\n  Bogus F1", R"(line 3: unknown key name "Bogus")"},
      {"q", R"(line 1: unknown key name "q")"},
      {"Enter\"ab\"x", R"(unknown key name "x")"},
      {R"("abc)", R"(line 1: unterminated quote "abc)"},
      {"\"abc\nF1\"", R"(line 1: unterminated quote "abc)"},
      {R"("ab\)", R"(line 1: unterminated quote)"},
      {R"(F1 "a\nb")", R"(line 1: bad escape "\n" in "a\nb")"},
      {R"("\й")", R"(bad escape "\й")"},
      {"F1\n\"a€b\"", R"(line 2: the character "€" in "a€b" is outside code page 866)"},
      {"\"\xFF\"", "line 1: malformed UTF-8"},
      {sixteen, R"(line 2: the group "[" holds more than 15 keys)"},
      {R"(["1234567890123456"])", "more than 15 keys"},
      {"F1\n[ F2 F3", R"(line 2: unterminated group "[")"},
      {"[ F1 [ F2 ] ]", R"(line 1: nested group "[")"},
      {"F1 ]", R"(line 1: "]" without an open group)"},
      {"[ F1 shot:a.png ]", R"(line 1: "shot:a.png" inside a group)"},
      {"[ F1 wait:5 F2 ]", R"(line 1: "wait:5" inside a group)"},
      {"wait:abc F1", R"(line 1: bad number "wait:abc")"},
      {"wait: F1", R"(bad number "wait:")"},
      {"wait:-5 F1", R"(bad number "wait:-5")"},
      {"wait:99999999999999999999999 F1", R"(bad number "wait:99999999999999999999999")"},
      {"0x", R"(line 1: bad number "0x")"},
      {"0x12345", R"(bad number "0x12345")"},
      {"0xZZ", R"(bad number "0xZZ")"},
      {"\n\nCtrl-1", R"(line 3: "Ctrl-1" has no key word)"},
      {"Ctrl-9", R"("Ctrl-9" has no key word)"},
      {"shot:", R"(line 1: "shot:" needs a file name)"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParseKeyScript(c.script);
      // Reached only if the script was read without a throw; it is not fatal, so the other cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const KeyScriptError& error) {
      // Only a part of the message is required, so cases that leave out the line number do not
      // check it.
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.script;
    }
  }
}

}  // namespace
}  // namespace vellumar
