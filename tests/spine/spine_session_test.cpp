// The program's spine end to end, in process: loading lines, the about box, the main loop and
// the ways a run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spine/spine_support.h"

namespace vellumar::spine {
namespace {

// Runs whole sessions from key scripts and judges them by the HeadlessResult that comes back:
// console lines with their times, screenshots, the last screen, the end time, the exit status and
// the failure. A shot the run never reaches leaves no entry in result.shots, which is how a test
// sees that the program stopped early. Screens are mostly compared with those of another session
// instead of stored pictures, so a reference session often runs beside the one under test. Each
// session starts afresh from SessionOptions with seed 1, and the tests share nothing but these
// console texts.
const std::string kLoading = "Loading Engine... Please wait...";
const std::string kOk = "Ok";
const std::string kFarewell = "Until next time...";

bool AllBlack(const Screen& screen) {
  for (const Colour c : screen.pixels()) {
    if (c != kBlack) return false;
  }
  return true;
}

TEST(SpineStart, LoadingLinesComeThreeHundredMillisecondsApartAndGraphicsAtFourHundred) {
  // 399 is one millisecond short of the start of graphics, so the first shot catches the last
  // black moment. The second shot has no wait before it and is taken at the program's next wait
  // for a key.
  const HeadlessResult result = RunSession("wait:399 shot:text.png shot:about.png");
  ASSERT_EQ(result.console.size(), 2u);
  EXPECT_EQ(result.console[0].utf8_line, kLoading);
  EXPECT_EQ(result.console[0].time_ms, 0u);
  EXPECT_EQ(result.console[1].utf8_line, kOk);
  EXPECT_EQ(result.console[1].time_ms, 300u);

  // The count is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(result.shots.size(), 2u);
  EXPECT_EQ(result.shots[0].time_ms, 399u);
  EXPECT_TRUE(AllBlack(result.shots[0].screen)) << "something was drawn before graphics started";
  // The first wait for a key, with the about box up, comes when graphics start, at 400 ms.
  EXPECT_EQ(result.shots[1].time_ms, 400u);
  EXPECT_FALSE(AllBlack(result.shots[1].screen));
  // The script runs out while the about box still waits, so the clock stays at 400 and the run
  // ends with neither a farewell nor a failure.
  EXPECT_EQ(result.end_ms, 400u);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_FALSE(result.failure);
  EXPECT_TRUE(result.sounds.empty());
}

TEST(SpineStart, TheAboutBoxClosesOnEnterSpaceOrEscOnly) {
  // Closing the about box leaves the main screen with its axes, which is what F3 draws afresh.
  const HeadlessResult cleared = RunSession("Enter F3 shot:main.png");
  ASSERT_EQ(cleared.shots.size(), 1u);
  const Screen& main_screen = cleared.shots[0].screen;

  // Matching the screen that F3 draws shows both that the box closed and that it left nothing of
  // itself behind.
  for (const char* key : {"Enter", "Space", "Esc"}) {
    const HeadlessResult result =
        RunSession(std::string("shot:about.png ") + key + " shot:main.png");
    ASSERT_EQ(result.shots.size(), 2u) << key;
    EXPECT_FALSE(SameScreen(result.shots[0].screen, result.shots[1].screen)) << key;
    EXPECT_TRUE(SameScreen(result.shots[1].screen, main_screen)) << key;
  }
  // F1 and F2 open windows from the main loop, so a box that closed and passed the key on would be
  // caught here too.
  for (const char* key : {"F1", "F2", "F6", "\"a\"", "Tab", "Left"}) {
    const HeadlessResult result =
        RunSession(std::string("shot:about.png ") + key + " shot:still.png");
    ASSERT_EQ(result.shots.size(), 2u) << key;
    EXPECT_TRUE(SameScreen(result.shots[0].screen, result.shots[1].screen))
        << key << " changed the screen under the about box";
  }
}

TEST(SpineQuit, QuitKeysEndTheProgramFromAnyWaitWithTheFarewell) {
  struct Where {
    const char* name;
    const char* before;  // keys that bring the program to the wait
  };
  // An empty `before` stays in the about box, the first thing to wait for a key. "sin" without
  // Enter leaves the input window open with text in it, while "sin(x)" with Enter draws the graph
  // and returns to the main loop.
  const std::vector<Where> places = {
      {"the about box", ""},
      {"the main loop", "Enter"},
      {"the help window", "Enter F1"},
      {"the function input", "Enter F2 \"sin\""},
      {"the main loop after a graph", "Enter F2 \"sin(x)\" Enter"},
  };
  // The last two repeat the first two in lower case: the script must take these key names in
  // either case.
  for (const char* quit : {"F10", "Ctrl-Q", "Alt-X", "f10", "ctrl-q"}) {
    for (const Where& where : places) {
      // The shot and the Enter after the quit key are there to be missed. Had the program gone on,
      // "Enter F1 F10 shot:never.png Enter" would leave a picture and end without the farewell.
      const std::string script = std::string(where.before) + " " + quit + " shot:never.png Enter";
      const HeadlessResult result = RunSession(script);
      const std::string context = std::string(quit) + " in " + where.name;
      EXPECT_EQ(result.exit_status, 0) << context;
      EXPECT_FALSE(result.failure) << context;
      EXPECT_EQ(ConsoleLines(result), (std::vector<std::string>{kLoading, kOk, kFarewell}))
          << context;
      EXPECT_TRUE(result.shots.empty()) << context << ": the program went on after the quit key";
    }
  }
}

TEST(SpineQuit, LookAlikesOfTheQuitKeysDoNothing) {
  const HeadlessResult reference = RunSession("Enter shot:main.png");
  ASSERT_EQ(reference.shots.size(), 1u);
  // Letters without their modifier, the quit keys with another modifier, and keys that the main
  // loop ignores. Alt-Q and Ctrl-X swap the modifiers of Ctrl-Q and Alt-X. F1, F2 and F4 can't
  // stand here, since they open windows.
  for (const char* key :
       {"\"q\"",   "\"x\"",  "\"Q\"", "\"X\"", "Alt-Q",     "Shift-F10", "Ctrl-F10",
        "Alt-F10", "Ctrl-X", "Alt-Z", "F6",    "F7",        "F8",        "F9",
        "Enter",   "Esc",    "Space", "\"a\"", "Backspace", "Left"}) {
    const HeadlessResult result = RunSession(std::string("Enter ") + key + " shot:after.png");
    EXPECT_EQ(result.exit_status, 0) << key;
    EXPECT_EQ(ConsoleLines(result), (std::vector<std::string>{kLoading, kOk})) << key;
    ASSERT_EQ(result.shots.size(), 1u) << key << " ended the run";
    EXPECT_TRUE(SameScreen(result.shots[0].screen, reference.shots[0].screen)) << key;
  }
}

TEST(SpineQuit, TheFinalScreenIsTheScreenWithTheOpenWindowAtTheMomentOfQuitting) {
  const HeadlessResult result = RunSession("Enter F1 shot:help.png F10");
  ASSERT_EQ(result.shots.size(), 1u);
  EXPECT_EQ(ConsoleLines(result).back(), kFarewell);
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen))
      << "the help window should still be on the last screen: quitting does not close it";

  // Without this second comparison the test would also pass if F1 had drawn nothing at all.
  const HeadlessResult main = RunSession("Enter shot:main.png");
  EXPECT_FALSE(SameScreen(result.screen, main.shots[0].screen));
}

// The part of the screen that the modal windows cover.
bool SameWindowArea(const Screen& a, const Screen& b) {
  // Both bounds are inclusive, 491 by 261 pixels. What lies outside is ignored, so equal windows
  // over different backgrounds count as the same.
  for (std::int32_t y = 110; y <= 370; ++y) {
    for (std::int32_t x = 75; x <= 565; ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

TEST(SpineLoop, ClearingThePlotKeepsTheCurrentFunction) {
  // Four sessions: the bare axes, F4 after F3, F4 straight after the graph, and F4 with no
  // function ever entered.
  const HeadlessResult main = RunSession("Enter shot:main.png");
  const HeadlessResult cleared =
      RunSession("Enter F2 \"sin(x)\" Enter F3 shot:cleared.png F4 shot:analysis.png");
  const HeadlessResult direct = RunSession("Enter F2 \"sin(x)\" Enter F4 shot:analysis.png");
  const HeadlessResult none = RunSession("Enter F4 shot:guard.png");
  ASSERT_EQ(cleared.shots.size(), 2u);
  ASSERT_EQ(direct.shots.size(), 1u);
  ASSERT_EQ(none.shots.size(), 1u);
  EXPECT_TRUE(SameScreen(cleared.shots[0].screen, main.shots.at(0).screen))
      << "F3 should leave the axes alone";
  EXPECT_TRUE(SameWindowArea(cleared.shots[1].screen, direct.shots[0].screen))
      << "F4 after F3 should still analyse SIN(X)";
  // Had F3 dropped the function, F4 would show what it shows when none was entered.
  EXPECT_FALSE(SameWindowArea(cleared.shots[1].screen, none.shots[0].screen));
  // The windows were found equal above, so a difference in the whole screen must lie outside them.
  EXPECT_FALSE(SameScreen(cleared.shots[1].screen, direct.shots[0].screen))
      << "the graph of SIN(X) should be gone from around the window";
}

TEST(SpineEnd, TheEndOfTheScriptEndsTheRunQuietlyWithTheScreenAsItStands) {
  const HeadlessResult result = RunSession("Enter shot:main.png");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ConsoleLines(result), (std::vector<std::string>{kLoading, kOk}));
  EXPECT_TRUE(SameScreen(result.screen, result.shots.at(0).screen));
}

TEST(SpineEnd, TheTimeLimitEndsTheRunAtTheLimit) {
  HeadlessOptions options = SessionOptions("Enter");
  // 350 falls between the "Ok" at 300 and the graphics at 400, so both lines are out and the
  // screen is still black.
  options.time_limit_ms = 350;
  const HeadlessResult result = RunHeadlessSession(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.end_ms, 350u);
  EXPECT_EQ(ConsoleLines(result), (std::vector<std::string>{kLoading, kOk}));
  EXPECT_TRUE(AllBlack(result.screen));

  // A user who never types: the program waits in the main loop until the limit.
  options = SessionOptions("Enter wait:10000 F10");
  // The script's F10 is due only after a wait of twice the limit, so reaching it would show as a
  // farewell line.
  options.time_limit_ms = 5000;
  const HeadlessResult idle = RunHeadlessSession(options);
  EXPECT_EQ(idle.end_ms, 5000u);
  EXPECT_EQ(ConsoleLines(idle), (std::vector<std::string>{kLoading, kOk}));
}

TEST(SpineEnd, AnUnhandledFailureEndsTheRunWithItsNumberAfterTheTune) {
  // No heap at all: the about box cannot save the screen, the handler plays its tune, and its
  // own message box fails again, which nobody handles.
  HeadlessOptions options = SessionOptions("Enter");
  options.platform.heap_limit = 0;
  const HeadlessResult result = RunHeadlessSession(options);
  // A failure gives its own exit status, and the console lacks the farewell because no quit key
  // ended the run.
  EXPECT_EQ(result.exit_status, 203);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(*result.failure, FailureNumber::kHeapOverflow);
  EXPECT_EQ(ConsoleLines(result), (std::vector<std::string>{kLoading, kOk}));
  ASSERT_FALSE(result.sounds.empty());
  EXPECT_EQ(result.sounds.front(), (SoundEvent{400, 262, 500}));
}

TEST(SpineEnd, ABadScriptIsRejectedBeforeTheProgramStarts) {
  EXPECT_THROW((void)RunSession("Enter Bogus"), KeyScriptError);
  try {
    (void)RunSession("Enter\n\"unfinished");
    ADD_FAILURE() << "an unterminated quote was accepted";
  } catch (const KeyScriptError& error) {
    EXPECT_STREQ(error.what(), "line 2: unterminated quote \"unfinished");
  }
}

TEST(SpineEnd, SessionsWithTheSameSeedAreTheSame) {
  // With no F3 between the two inputs, both graphs stay on the screen.
  const std::string script = "Enter F2 \"2sin(3x+1)\" Enter F2 \"cos(x)\" Enter shot:graphs.png";
  const HeadlessResult first = RunSession(script);
  const HeadlessResult second = RunSession(script);
  ASSERT_EQ(first.shots.size(), 1u);
  ASSERT_EQ(second.shots.size(), 1u);
  EXPECT_TRUE(SameScreen(first.screen, second.screen));
  // Two sessions that drew nothing would be equal as well, so the result must also differ from the
  // bare axes.
  EXPECT_FALSE(SameScreen(first.screen, RunSession("Enter shot:main.png").screen))
      << "the two graphs are missing";
}

}  // namespace
}  // namespace vellumar::spine
