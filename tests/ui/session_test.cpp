// The dialogs inside the whole program, driven by key scripts through the headless session.
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_host.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"
#include "ui/boxes.h"
#include "ui/dialog_texts.h"

namespace vellumar {
namespace {

using test_support::StatusBarText;

// A run with the glyph-coded test font as vgarus.fnt in the current directory, so the texts
// on the screens can be read back.
HeadlessResult RunWithCodeFont(const std::string& script) {
  // Must outlive the session, which finds the font through the current directory. The result is
  // returned by value, so the screens remain readable after the directory is gone.
  const test_support::CurrentTempDir here;
  here.Write("vgarus.fnt", test_support::FontFileBytes(test_support::CodeFont()));
  HeadlessOptions options;
  options.script = script;
  options.platform.seed = 1;
  return RunHeadlessSession(options);
}

// The status line tells the tests which state the program is in: main menu, message, question or
// input.
const std::string kHint(kMainMenuHint.view());
const std::string kContinue(kContinueStatus.view());
const std::string kConfirmLine(kConfirmStatus.view());
const std::string kInputLine(kInputStatus.view());

// The about box's title bar, and the same place on the main screen.
bool AboutBoxShown(const Screen& screen) {
  // One pixel of another colour anywhere in the strip gives false, which is how the tests notice
  // that the box has closed.
  return test_support::AllPixels(screen, Rect::FromCorners(152, 152, 270, 171), kBlue);
}

// Each key gets a session of its own, with one shot before the key and one after it.
TEST(DialogSession, AboutBoxOpensAtStartAndClosesOnEnterSpaceOrEsc) {
  for (const char* key : {"Enter", "Space", "Esc"}) {
    SCOPED_TRACE(key);
    const HeadlessResult result = RunWithCodeFont(std::string("shot:a.png ") + key + " shot:b.png");
    EXPECT_EQ(result.exit_status, 0);
    // Fatal, because both shots are indexed below.
    ASSERT_EQ(result.shots.size(), 2u);
    EXPECT_TRUE(AboutBoxShown(result.shots[0].screen));
    EXPECT_EQ(StatusBarText(result.shots[0].screen), kContinue);
    EXPECT_FALSE(AboutBoxShown(result.shots[1].screen));
    EXPECT_EQ(StatusBarText(result.shots[1].screen), kHint);
  }
}

TEST(DialogSession, AboutBoxIgnoresOtherKeys) {
  // The script takes no shot, so the checks read the screen left at its end. Had one of these keys
  // closed the box, the blue title bar and the status text would both have changed.
  const HeadlessResult result =
      RunWithCodeFont("Left Right Up Backspace Tab F1 F2 F6 Shift-F10 Alt-Q \"q\" \"x\" 0x0000");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(AboutBoxShown(result.screen));
  EXPECT_EQ(StatusBarText(result.screen), kContinue);
}

// The Enter after the quit key is the probe: a program still running would take it and close the
// box, and the last check would fail.
TEST(DialogSession, QuitKeyInsideTheAboutBoxEndsTheProgram) {
  for (const char* key : {"F10", "Ctrl-Q", "Alt-X"}) {
    SCOPED_TRACE(key);
    const HeadlessResult result = RunWithCodeFont(std::string("Left ") + key + " Enter");
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_FALSE(result.console.empty());
    EXPECT_EQ(result.console.back().utf8_line, "Until next time...");
    EXPECT_TRUE(AboutBoxShown(result.screen)) << "the box is left as it stood";
  }
}

// F4 without a function: the message, then the question whether to set one.
TEST(DialogSession, ConfirmAfterTheUndefinedFunctionMessage) {
  // The common start "Enter F4 Enter" leaves the question open, and the keys of the case answer
  // it. "Yes" is selected at first, so Space alone accepts, Right moves to "no", and Right then
  // Left comes back to "yes". With no keys at all the question itself is still up.
  struct Case {
    const char* keys;
    std::string status;  // on the status bar when the script has run out
  };
  const Case cases[] = {
      {"", kConfirmLine},
      {"Right Enter", kHint},            // no: back to the main menu
      {"Esc", kHint},                    // no, whatever is selected
      {"Right Left Enter", kInputLine},  // yes: the new-graph input opens
      {"Space", kInputLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const HeadlessResult result = RunWithCodeFont(std::string("Enter F4 Enter ") + c.keys);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(StatusBarText(result.screen), c.status);
  }
}

TEST(DialogSession, InputLineShowsTwentyEightOfThirtyCharacters) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  const HeadlessResult result = RunWithCodeFont("Enter F2 \"" + thirty + "\"");
  // Characters are 8 pixels wide, so the 28 cells run from x = 209 to 209 + 28 * 8 - 1 = 432. The
  // check expects the first 28 characters there, "a" to "1", with "2" and "3" left out.
  const auto field = test_support::ReadGlyphs(result.screen, 209, 243, 28, kLightGrey);
  ASSERT_TRUE(field);
  for (std::size_t i = 0; i < 28; ++i) {
    EXPECT_EQ((*field)[i],
              (test_support::DrawnGlyph{static_cast<std::uint8_t>(thirty[i]), kBlack}));
  }
  // x = 433 is the first column after the last cell; grey here means that no part of a 29th
  // character was drawn.
  EXPECT_TRUE(
      test_support::AllPixels(result.screen, Rect::FromCorners(433, 241, 434, 259), kLightGrey));
  EXPECT_EQ(StatusBarText(result.screen), kInputLine);
}

// After "abc" and the key, a typed "~" has to land in the first cell. A Backspace that removed
// just the "c" would put it in the third.
TEST(DialogSession, InputLineStartsAgainOnBackspaceAndEsc) {
  for (const char* key : {"Backspace", "Esc"}) {
    SCOPED_TRACE(key);
    const HeadlessResult result =
        RunWithCodeFont(std::string("Enter F2 \"abc\" ") + key + " \"~\"");
    EXPECT_EQ(test_support::ReadGlyph(result.screen, 209, 243, kLightGrey),
              (test_support::DrawnGlyph{'~', kBlack}));
    // From the second cell, 209 + 8 = 217, to the end of the field nothing may remain of "abc".
    EXPECT_TRUE(
        test_support::AllPixels(result.screen, Rect::FromCorners(217, 241, 434, 259), kLightGrey));
  }
}

TEST(DialogSession, UnrecognisedFunctionMessageThenTheMainMenuHint) {
  // Converted to CP866 so that each character is one byte, as the glyph codes read back from the
  // screen are.
  const std::string text = *Utf8ToCp866("Не могу распознать функцию!");
  const HeadlessResult result = RunWithCodeFont("Enter F2 \"abc\" Enter shot:m.png Enter");
  ASSERT_EQ(result.shots.size(), 1u);
  // The message has 27 characters of 8 pixels, so half its width is 4 * 27 = 108 and a line
  // centred on x = 320 starts at 212.
  const auto drawn =
      test_support::ReadGlyphs(result.shots[0].screen, 320 - 4 * 27, 200, text.size(), kLightGrey);
  ASSERT_TRUE(drawn);
  EXPECT_EQ((*drawn)[0].code, static_cast<std::uint8_t>(text[0]));
  EXPECT_EQ(StatusBarText(result.shots[0].screen), kContinue);
  EXPECT_EQ(StatusBarText(result.screen), kHint);
  EXPECT_FALSE(AboutBoxShown(result.screen));
}

}  // namespace
}  // namespace vellumar
