// The compact store of a script's items: read back in any order, and one item per character
// however long a text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/key_script.h"

namespace vellumar {
namespace {

TEST(KeyScriptItems, ReadInAnyOrderTheyAreTheSame) {
  const KeyScript script =
      ParseKeyScript("F1 \"ab\" Enter wait:5 \"cd\" [F2 \"x\"] shot:s.png 0x1234 Esc");
  std::vector<ScriptItem> forwards;
  for (const ScriptItem& item : script.items) forwards.push_back(item);
  ASSERT_EQ(forwards.size(), 10u);
  ASSERT_EQ(script.items.size(), 10u);
  for (std::size_t i = forwards.size(); i-- > 0;) {
    const ScriptItem item = script.items[i];
    EXPECT_EQ(item.kind, forwards[i].kind) << i;
    EXPECT_EQ(item.keys, forwards[i].keys) << i;
    EXPECT_EQ(item.wait_ms, forwards[i].wait_ms) << i;
    EXPECT_EQ(item.shot_path, forwards[i].shot_path) << i;
  }
  // Only the first key of a timed text waits; the rest arrive as the program asks.
  EXPECT_EQ(forwards[4].wait_ms, 5u);
  EXPECT_FALSE(forwards[5].wait_ms);
  EXPECT_EQ(forwards[6].keys.size(), 2u);
  EXPECT_EQ(forwards[7].shot_path, "s.png");
  EXPECT_EQ(forwards[8].keys.at(0).word, 0x1234);
  EXPECT_THROW((void)script.items.at(10), std::out_of_range);
}

TEST(KeyScriptItems, ALongTextIsEveryCharacterInTurn) {
  std::string text(1 << 20, 'a');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = 'b';
  const KeyScript script = ParseKeyScript("\"" + text + "\" F10");
  ASSERT_EQ(script.items.size(), text.size() + 1);
  std::size_t i = 0;
  for (const ScriptItem& item : script.items) {
    const std::uint16_t expected = i < text.size() ? KeyWordForCharacter(text[i]).word : 0x4400;
    ASSERT_EQ(item.keys.at(0).word, expected) << i;
    ++i;
  }
}

}  // namespace
}  // namespace vellumar
