// The four dialogs driven key by key: closing keys, answers, the typed text and the screen.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/key_table.h"
#include "platform/quit_program.h"
#include "platform/run_time_failure.h"
#include "support/ui_test_support.h"
#include "ui/boxes.h"
#include "ui/dialog_texts.h"

namespace vellumar {
namespace {

using test_support::AllPixels;
using test_support::Bench;
using test_support::DrawnGlyph;
using test_support::FirstDifference;
using test_support::ReadGlyph;
using test_support::ReadGlyphs;
using test_support::StatusBarText;
using test_support::TypedKeys;

// The dialogs write their own hint into the status bar and leave the main menu's there, so
// comparisons with the earlier screen stop at row 459.
constexpr Rect kAboveStatusBar = Rect::FromCorners(0, 0, 639, 459);

// Joins key groups in the order given. Each part must be a vector, which is why single keys are
// wrapped in One.
std::vector<KeyCode> Keys(std::initializer_list<std::vector<KeyCode>> parts) {
  std::vector<KeyCode> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

std::vector<KeyCode> One(KeyCode key) {
  return {key};
}

// Something on the screen for a dialog to cover and give back.
void PaintBackground(Bench& bench) {
  Screen& screen = bench.platform.screen();
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      // Tiles 7 wide and 5 high in changing colours, so that a dialog's plain areas differ from
      // what they cover.
      screen.Plot(x, y, static_cast<Colour>((x / 7 + y / 5) % 16));
    }
  }
  // This text is unlike any dialog's hint, so finding the main menu hint later proves that the
  // dialog wrote it.
  ShowStatus(bench.platform, bench.state, "~before~");
}

std::string Bytes(std::string_view utf8) {
  // The converted text is taken without a fallback, so pass only characters that code page 866
  // has. The result holds one byte per character, the length that the centring in these tests is
  // worked out from.
  return *Utf8ToCp866(utf8);
}

using Dialog = std::function<void(Bench&)>;

TEST(Dialogs, ScreenComesBackAndTheStatusBarShowsTheMainMenuHint) {
  struct Case {
    const char* name;
    Dialog run;
    std::vector<KeyCode> keys;
  };
  // Each case ends with a key that closes its dialog; the checks below rely on the last entry
  // being the closing key.
  const std::vector<Case> cases = {
      {"message", [](Bench& b) { ShowMessage(b.platform, b.state, "Title", "text"); }, {kKeyEnter}},
      {"about", [](Bench& b) { ShowAbout(b.platform, b.state); }, {kKeyEsc}},
      {"confirm", [](Bench& b) { Confirm(b.platform, b.state, "question?"); }, {kKeySpace}},
      {"input", [](Bench& b) { InputLine(b.platform, b.state, "Title"); },
       Keys({TypedKeys("abc"), One(kKeyEnter)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(c.keys);
    PaintBackground(bench);
    const Screen before = bench.platform.screen();
    Screen while_open;
    // The hook runs at each wait for a key and overwrites the copy, so the last open view remains.
    // For the input dialog that is the field with "abc" typed.
    bench.host.on_wait = [&] { while_open = bench.platform.screen(); };
    c.run(bench);
    EXPECT_EQ(bench.host.keys_given(), c.keys.size());
    EXPECT_NE(FirstDifference(while_open, before, kAboveStatusBar), std::nullopt)
        << "the dialog drew nothing";
    // The dialog must give back the picture it covered, and the empty slot and heap checked below
    // show that its capture was released as well.
    EXPECT_EQ(FirstDifference(bench.platform.screen(), before, kAboveStatusBar), std::nullopt);
    EXPECT_EQ(StatusBarText(bench.platform.screen()), std::string(kMainMenuHint.view()));
    EXPECT_TRUE(bench.state.screen_save.image.empty());
    EXPECT_EQ(bench.platform.heap().in_use(), 0u);
    EXPECT_EQ(bench.state.last_key, c.keys.back()) << "LastKey holds the closing key";
  }
}

TEST(Dialogs, NoticesCloseOnEnterEscOrSpaceOnly) {
  // A plain q and Alt-Q share the scan code 0x10 and neither may close a notice. The quit keys
  // F10, Ctrl-Q and Alt-X are left out, because they end the program instead of being ignored.
  const std::vector<KeyCode> ignored = {kKeyLeft,
                                        kKeyRight,
                                        kKeyBackspace,
                                        kKeyF1,
                                        kKeyF2,
                                        KeyCode{0x4000} /* F6 */,
                                        KeyCode{0x1071} /* q */,
                                        KeyCode{0x5D00} /* Shift-F10 */,
                                        KeyCode{0x1000} /* Alt-Q */,
                                        KeyCode{0}};
  const std::vector<std::pair<const char*, Dialog>> dialogs = {
      {"message", [](Bench& b) { ShowMessage(b.platform, b.state, "T", "x"); }},
      {"about", [](Bench& b) { ShowAbout(b.platform, b.state); }},
  };
  for (const auto& [name, run] : dialogs) {
    for (const KeyCode closing : {kKeyEnter, kKeyEsc, kKeySpace}) {
      SCOPED_TRACE(std::string(name) + " closed by " + std::to_string(closing.word));
      // The Enter at the end must stay unread. A notice that closed on an ignored key would stop
      // the count short, and one that missed its closing key would take this Enter and raise it:
      // of the 12 keys exactly 11 are expected.
      Bench bench(Keys({ignored, One(closing), One(kKeyEnter)}));
      run(bench);
      EXPECT_EQ(bench.host.keys_given(), ignored.size() + 1);
      EXPECT_EQ(bench.state.last_key, closing);
    }
  }
}

TEST(Dialogs, QuitKeysEndTheProgramWithTheDialogLeftOpen) {
  for (const KeyCode quit : {kKeyF10, kKeyCtrlQ, kKeyAltX}) {
    SCOPED_TRACE(quit.word);
    // One letter is typed first, so the quit key arrives in the middle of an input. The Enter
    // behind it would close the dialog normally if the quit key were passed over.
    Bench bench({TypedKeys("ab")[0], quit, kKeyEnter});
    try {
      InputLine(bench.platform, bench.state, "T");
      FAIL() << "the dialog returned";
    } catch (const ProgramExit& exit) {
      // Quitting leaves the dialog as an exception, not as a return value. It passes the code that
      // would restore the screen, and it carries the status of a normal end.
      EXPECT_EQ(exit.status, 0);
    }
    // The letter and the quit key; the Enter was never asked for.
    EXPECT_EQ(bench.host.keys_given(), 2u);
    EXPECT_FALSE(bench.state.screen_save.image.empty()) << "the capture is abandoned, not put back";
  }
}

TEST(Dialogs, RefusedCaptureIsFailure203BeforeAnythingIsDrawn) {
  // Far too little for the capture, which the dialog needs before it may cover anything.
  Bench bench({kKeyEnter}, test_support::HeapLimit(1000));
  PaintBackground(bench);
  const Screen before = bench.platform.screen();
  try {
    ShowMessage(bench.platform, bench.state, "T", "x");
    FAIL() << "the message opened without its capture";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::kHeapOverflow);
  }
  // Here the whole screen is compared, status bar included: the dialog must not even have changed
  // the hint before the capture failed.
  EXPECT_EQ(FirstDifference(bench.platform.screen(), before), std::nullopt);
  EXPECT_EQ(bench.host.keys_given(), 0u);
}

TEST(ShowMessage, DrawsTheCentredTextAndTheOkButton) {
  const std::string text = Bytes("Не могу распознать функцию!");  // 27 bytes
  Bench bench({kKeyEnter});
  Screen open;
  bench.host.on_wait = [&] { open = bench.platform.screen(); };
  ShowMessage(bench.platform, bench.state, Bytes("Ошибка"), text);

  // The text is centred on column 320 by its code page 866 length: 27 bytes start at 320 - 108 =
  // 212. Taking the UTF-8 length, where a Cyrillic letter has two bytes, would put it too far
  // left.
  const auto drawn = ReadGlyphs(open, 320 - 4 * 27, 200, text.size(), kLightGrey);
  ASSERT_TRUE(drawn);
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ((*drawn)[i], (DrawnGlyph{static_cast<std::uint8_t>(text[i]), kBlack})) << i;
  }
  const std::string title = Bytes("Ошибка");
  const auto title_glyphs = ReadGlyphs(open, 320 - 4 * 6, 154, title.size(), kBlue);
  ASSERT_TRUE(title_glyphs);
  EXPECT_EQ((*title_glyphs)[0], (DrawnGlyph{static_cast<std::uint8_t>(title[0]), kWhite}));
  // The button stands at (280, 240) and its two-letter caption 32 pixels in and 8 down, so O is at
  // x 312 and K at x 320.
  EXPECT_EQ(ReadGlyph(open, 312, 248, kBlue), (DrawnGlyph{'O', kWhite}));
  EXPECT_EQ(ReadGlyph(open, 320, 248, kBlue), (DrawnGlyph{'K', kWhite}));
  EXPECT_EQ(open.At(279, 239), kBlack) << "the button's outline";
  EXPECT_EQ(StatusBarText(open), std::string(kContinueStatus.view()));
}

TEST(ShowAbout, EditionLineIsBlackOverAWhiteCopy) {
  Bench bench({kKeySpace});
  // Glyphs of two rows keep both copies of the line thin enough to see where one lies over the
  // other. With full-height blocks the space above the line would be harder to tell from the text.
  bench.state.font = test_support::BlockFont(2);
  Screen open;
  bench.host.on_wait = [&] { open = bench.platform.screen(); };
  ShowAbout(bench.platform, bench.state);
  // Fifteen two-row blocks: black from (260, 209) to (379, 210), white one pixel right and down.
  EXPECT_TRUE(AllPixels(open, Rect::FromCorners(260, 209, 379, 210), kBlack));
  // Row 211 is the only row of the white copy that the black one leaves free. In row 210 the two
  // overlap from x 261 to 379 and black must win, so the white copy has to be drawn first.
  EXPECT_TRUE(AllPixels(open, Rect::FromCorners(261, 211, 380, 211), kWhite));
  EXPECT_TRUE(AllPixels(open, Rect::FromCorners(380, 210, 380, 211), kWhite));
  // These are the two corners of the joint area that neither copy reaches. They would be covered
  // if the white copy were drawn larger instead of shifted.
  EXPECT_EQ(open.At(260, 211), kLightGrey);
  EXPECT_EQ(open.At(380, 209), kLightGrey);
  // Nothing else between the title bar and the edition line.
  EXPECT_TRUE(AllPixels(open, Rect::FromCorners(152, 172, 488, 208), kLightGrey));
}

TEST(ShowAbout, TitleStatusAndButton) {
  Bench bench({kKeyEnter});
  Screen open;
  bench.host.on_wait = [&] { open = bench.platform.screen(); };
  ShowAbout(bench.platform, bench.state);
  // Nine letters take 72 pixels, so the title starts at 320 - 36 = 284.
  const auto title = ReadGlyphs(open, 320 - 4 * 9, 154, 9, kBlue);
  ASSERT_TRUE(title);
  std::string read;
  // The codes are gathered into a string so that a wrong title is printed as text when the
  // comparison fails.
  for (const DrawnGlyph& g : *title) read += static_cast<char>(g.code);
  EXPECT_EQ(read, "Quillmere");
  EXPECT_EQ(ReadGlyph(open, 312, 248, kBlue), (DrawnGlyph{'O', kWhite}));
  EXPECT_EQ(StatusBarText(open), std::string(kContinueStatus.view()));
}

// `yes_selected_at_wait` has one entry for each key, because the outline is looked at before a key
// is read: entry 0 is the state at opening and entry i shows the effect of key i - 1.
struct ConfirmCase {
  const char* name;
  std::vector<KeyCode> keys;
  bool answer;
  std::vector<bool> yes_selected_at_wait;  // the white outline before each key is read
};

TEST(Confirm, AnswersAndSelection) {
  const KeyCode letter = TypedKeys("y")[0];
  // The dialog opens with yes selected. Right and Left choose a side and do not wrap round, so a
  // second Right stays on no. Enter and Space answer with the selected side, while Esc means no
  // whichever side is selected.
  const std::vector<ConfirmCase> cases = {
      {"Enter at once", {kKeyEnter}, true, {true}},
      {"Space at once", {kKeySpace}, true, {true}},
      {"Right, Enter", {kKeyRight, kKeyEnter}, false, {true, false}},
      {"Right, Space", {kKeyRight, kKeySpace}, false, {true, false}},
      {"Right, Right stays on no", {kKeyRight, kKeyRight, kKeyEnter}, false, {true, false, false}},
      {"Right, Left gives yes back", {kKeyRight, kKeyLeft, kKeyEnter}, true, {true, false, true}},
      {"Left on yes changes nothing", {kKeyLeft, kKeyEnter}, true, {true, true}},
      {"Esc with yes selected", {kKeyEsc}, false, {true}},
      {"Esc with no selected", {kKeyRight, kKeyEsc}, false, {true, false}},
      {"other keys do nothing",
       {letter, kKeyBackspace, kKeyF1, KeyCode{0x5000}, kKeyEnter},
       true,
       {true, true, true, true, true}},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(c.keys);
    std::vector<bool> yes_at_wait;
    bench.host.on_wait = [&] {
      const Screen& s = bench.platform.screen();
      // The yes button stands at (220, 240) and the no button at (340, 240). Their outlines lie
      // one pixel outside the faces, at x 219 to 301 and 339 to 421, y 239 to 271.
      const bool yes_white = AllPixels(s, Rect::FromCorners(219, 239, 301, 239), kWhite) &&
                             AllPixels(s, Rect::FromCorners(219, 271, 301, 271), kWhite) &&
                             AllPixels(s, Rect::FromCorners(219, 239, 219, 271), kWhite) &&
                             AllPixels(s, Rect::FromCorners(301, 239, 301, 271), kWhite);
      const bool no_white = AllPixels(s, Rect::FromCorners(339, 239, 421, 239), kWhite) &&
                            AllPixels(s, Rect::FromCorners(421, 239, 421, 271), kWhite);
      const bool yes_black = AllPixels(s, Rect::FromCorners(219, 239, 301, 239), kBlack) &&
                             AllPixels(s, Rect::FromCorners(219, 239, 219, 271), kBlack);
      const bool no_black = AllPixels(s, Rect::FromCorners(339, 239, 421, 239), kBlack) &&
                            AllPixels(s, Rect::FromCorners(339, 271, 421, 271), kBlack) &&
                            AllPixels(s, Rect::FromCorners(339, 239, 339, 271), kBlack) &&
                            AllPixels(s, Rect::FromCorners(421, 239, 421, 271), kBlack);
      // Checking white on one button together with black on the other catches an outline that was
      // not taken back when the selection moved.
      EXPECT_TRUE((yes_white && no_black) || (no_white && yes_black))
          << "exactly one button carries the white outline";
      yes_at_wait.push_back(yes_white);
    };
    EXPECT_EQ(Confirm(bench.platform, bench.state, "?"), c.answer);
    // The vectors are compared whole, so a wait too many or too few fails as well as a wrong
    // selection.
    EXPECT_EQ(yes_at_wait, c.yes_selected_at_wait);
    EXPECT_EQ(bench.host.keys_given(), c.keys.size());
  }
}

TEST(Confirm, QuestionButtonsTitleAndStatus) {
  const std::string question = Bytes("Задать новую функцию для исследования?");  // 38 bytes
  Bench bench({kKeyEnter});
  Screen open;
  bench.host.on_wait = [&] { open = bench.platform.screen(); };
  Confirm(bench.platform, bench.state, question);
  // 38 bytes take 304 pixels, so the question starts at 320 - 152 = 168.
  const auto drawn = ReadGlyphs(open, 320 - 4 * 38, 200, question.size(), kLightGrey);
  ASSERT_TRUE(drawn);
  for (std::size_t i = 0; i < question.size(); ++i) {
    EXPECT_EQ((*drawn)[i].code, static_cast<std::uint8_t>(question[i])) << i;
  }
  const std::string title(kConfirmTitle.view());
  const auto title_glyphs = ReadGlyphs(open, 268, 154, title.size(), kBlue);
  ASSERT_TRUE(title_glyphs);
  // The last glyph is compared because it is in place only if the full title was drawn from x 268,
  // the start that centring gives for 13 bytes.
  EXPECT_EQ(title_glyphs->back(), (DrawnGlyph{static_cast<std::uint8_t>(title.back()), kWhite}));
  // The offsets are those of centred captions of two and three bytes, 32 and 28 pixels into the
  // 80-pixel face.
  EXPECT_EQ(ReadGlyph(open, 220 + 32, 248, kBlue), (DrawnGlyph{0x84, kWhite}));  // Д
  EXPECT_EQ(ReadGlyph(open, 340 + 28, 248, kBlue), (DrawnGlyph{0x8D, kWhite}));  // Н
  EXPECT_EQ(StatusBarText(open), std::string(kConfirmStatus.view()));
}

// `text` is what the dialog returns and `field` what it shows. The two differ once more than 28
// bytes are typed.
struct InputCase {
  const char* name;
  std::vector<KeyCode> keys;  // Enter is added at the end
  std::string text;
  std::string field;  // the glyphs in the field when Enter is pressed, from x 209
};

TEST(InputLine, CollectsTheTypedBytes) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  std::string three_hundred;
  // The letters run through A to Z again and again, so a text that kept the last 255 bytes instead
  // of the first would not match.
  for (int i = 0; i < 300; ++i) three_hundred += static_cast<char>('A' + i % 26);
  // Backspace and Esc both drop the whole input: "abc", Backspace, "de" gives "de", not "abde".
  // Keys without a character are not ignored but add their character byte, 0, which is why those
  // expected texts are built with an explicit length. Typing goes on after the field is full at 28
  // glyphs, and bytes past the 255th are dropped.
  const std::vector<InputCase> cases = {
      {"Enter at once", {}, "", ""},
      {"thirty characters, twenty-eight shown", TypedKeys(thirty), thirty, thirty.substr(0, 28)},
      {"Backspace starts again", Keys({TypedKeys("abc"), One(kKeyBackspace), TypedKeys("de")}),
       "de", "de"},
      {"Esc starts again", Keys({TypedKeys("abc"), One(kKeyEsc), TypedKeys("de")}), "de", "de"},
      {"Esc with nothing typed", Keys({One(kKeyEsc), TypedKeys("x")}), "x", "x"},
      {"tilde kept and shown", TypedKeys("a~b"), "a~b", "a~b"},
      {"arrow gives byte 0", Keys({TypedKeys("a"), One(kKeyLeft), TypedKeys("b")}),
       std::string("a\0b", 3), std::string("a\0b", 3)},
      {"function key gives byte 0", Keys({One(kKeyF1)}), std::string(1, '\0'),
       std::string(1, '\0')},
      {"Cyrillic bytes as typed", TypedKeys("sin(х)"), Bytes("sin(х)"), Bytes("sin(х)")},
      {"255 bytes kept of 300", TypedKeys(three_hundred), three_hundred.substr(0, 255),
       three_hundred.substr(0, 28)},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(Keys({c.keys, One(kKeyEnter)}));
    Screen at_enter;
    bench.host.on_wait = [&] {
      // The hook runs before each key is given. When the count equals the number of case keys,
      // just the added Enter is left and the field shows everything typed; with no case keys that
      // is the very first wait.
      if (bench.host.keys_given() == c.keys.size()) at_enter = bench.platform.screen();
    };
    const Text text = InputLine(bench.platform, bench.state, "Title");
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(bench.state.last_key, kKeyEnter);

    // This reads only as many places as the case expects; the area checks below make sure that
    // nothing follows them.
    const auto field = ReadGlyphs(at_enter, 209, 243, c.field.size(), kLightGrey);
    ASSERT_TRUE(field);
    for (std::size_t i = 0; i < c.field.size(); ++i) {
      EXPECT_EQ((*field)[i], (DrawnGlyph{static_cast<std::uint8_t>(c.field[i]), kBlack})) << i;
    }
    // The rest of the field is empty; nothing is drawn past its 28th place.
    const std::int32_t end = 209 + 8 * static_cast<std::int32_t>(c.field.size());
    // A full field gives 209 + 8 * 28 = 433, which still leaves columns 433 and 434 to check. The
    // condition keeps the rectangle from having its left side past its right.
    if (end <= 434) {
      EXPECT_TRUE(AllPixels(at_enter, Rect::FromCorners(end, 241, 434, 259), kLightGrey));
    }
    // A 29th glyph would cover x 433 to 440 and so cross this edge at x 435, which must stay
    // unbroken however much is typed.
    EXPECT_TRUE(AllPixels(at_enter, Rect::FromCorners(435, 240, 435, 260), kWhite))
        << "the field's right edge";
    EXPECT_TRUE(AllPixels(at_enter, Rect::FromCorners(436, 241, 438, 268), kLightGrey))
        << "the window right of the field";
  }
}

TEST(InputLine, WindowFieldAndLastKeyAtEveryStart) {
  // Five keys, so five waits. Backspace in the middle makes the dialog start over, which is the
  // second start this test looks at.
  const std::vector<KeyCode> keys =
      Keys({TypedKeys("ab"), One(kKeyBackspace), TypedKeys("c"), One(kKeyEnter)});
  Bench bench(keys);
  bench.state.last_key = kKeyF2;  // as NewGraph leaves it
  std::vector<std::uint16_t> last_key_at_wait;
  Screen first;
  bench.host.on_wait = [&] {
    // The value is taken before the next key arrives, so it shows what the previous key or a new
    // start left behind.
    last_key_at_wait.push_back(bench.state.last_key.word);
    // Only the first wait is kept as a picture, when the field is still empty.
    if (bench.host.keys_given() == 0) first = bench.platform.screen();
  };
  const std::string title = Bytes("Тригонометрическая функция");  // 26 bytes
  InputLine(bench.platform, bench.state, title);
  // The leftover F2 is cleared at opening, so the first wait sees 0. Next come a and b as typed,
  // then 0 again because Backspace started the input over, then c.
  EXPECT_EQ(last_key_at_wait,
            (std::vector<std::uint16_t>{0, keys[0].word, keys[1].word, 0, keys[3].word}));

  // 26 bytes start at 320 - 104 = 216, four rows below the window's top at 210. The bar left of
  // the title is therefore plain up to x 215, as checked below.
  const auto title_glyphs = ReadGlyphs(first, 320 - 4 * 26, 214, title.size(), kBlue);
  ASSERT_TRUE(title_glyphs);
  EXPECT_EQ(title_glyphs->front(), (DrawnGlyph{static_cast<std::uint8_t>(title[0]), kWhite}));
  EXPECT_TRUE(AllPixels(first, Rect::FromCorners(202, 212, 215, 231), kBlue)) << "title bar";
  // The field is a sunken box from (205, 240) to (435, 260). Its dark top and left edges stop one
  // pixel short, at x 434 and y 259, because the white right and bottom edges own the shared
  // corners.
  EXPECT_TRUE(AllPixels(first, Rect::FromCorners(205, 240, 434, 240), kDarkGrey)) << "field top";
  EXPECT_TRUE(AllPixels(first, Rect::FromCorners(205, 240, 205, 259), kDarkGrey)) << "field left";
  EXPECT_TRUE(AllPixels(first, Rect::FromCorners(205, 260, 435, 260), kWhite)) << "field bottom";
  EXPECT_TRUE(AllPixels(first, Rect::FromCorners(206, 241, 434, 259), kLightGrey)) << "field";
  EXPECT_EQ(StatusBarText(first), std::string(kInputStatus.view()));
}

}  // namespace
}  // namespace vellumar
