// Tapping what is drawn: the areas each screen offers, and taps giving the screens keys give.
#include "ui/tap_areas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/program.h"
#include "input/key_table.h"
#include "platform/cp866.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"
#include "ui/boxes.h"
#include "ui/dialog_texts.h"
#include "ui/dialogs.h"

namespace vellumar {
namespace {

// The status bar takes the bottom 20 rows of the 480-row screen, both ends included; the taps on
// it below use y = 470.
constexpr std::int32_t kBarTop = 460;
constexpr std::int32_t kBarBottom = 479;

}  // namespace

// Stands outside the unnamed namespace because googletest looks it up by argument, in the
// namespace of TapArea. It serves both the EXPECT_EQ messages and the PrintToString call in
// TappingHost.
void PrintTo(const TapArea& tap, std::ostream* out) {
  *out << "(" << tap.area.left << "," << tap.area.top << ")-(" << tap.area.right << ","
       << tap.area.bottom << ") keys";
  // Back to decimal after each key, or the coordinates of the next area printed to the stream
  // would come out in hex.
  for (const KeyCode key : tap.keys) *out << " " << std::hex << key.word << std::dec;
}

namespace {

TapArea BarArea(std::int32_t left, std::int32_t right, KeyCode key) {
  return TapArea{Rect::FromCorners(left, kBarTop, right, kBarBottom), {key}};
}

// The marks themselves are not drawn and take no place. In the unclosed "~F2" the name has places
// 0 and 1, so its area runs from 4 to 4 + 8 * 2 - 1 = 19. After 78 spaces "F1 x" starts at 4 + 8 *
// 78 = 628 and would reach 659, but its area is cut at 637.
TEST(StatusLineTapAreas, EachKeyNameWithItsWordsPressesItsKey) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TapArea> areas;
  };
  // x of a drawn character = 4 + 8 * (its place among the drawn characters).
  const Case cases[] = {
      {"main menu",
       std::string(kMainMenuHint.view()),
       {BarArea(12, 91, kKeyF1), BarArea(108, 227, kKeyF2), BarArea(244, 331, kKeyF3),
        BarArea(348, 419, kKeyF4), BarArea(436, 491, kKeyF5), BarArea(556, 627, kKeyF10)}},
      {"continue", std::string(kContinueStatus.view()), {BarArea(76, 243, kKeyEnter)}},
      // Names inside a sentence stand alone: ", для" does not belong to Enter.
      {"confirm",
       std::string(kConfirmStatus.view()),
       {BarArea(220, 259, kKeyEnter), BarArea(500, 523, kKeyEsc)}},
      {"input", std::string(kInputStatus.view()), {BarArea(308, 347, kKeyEnter)}},
      {"help (a marked word that is no key)",
       *Utf8ToCp866(" Для выхода из ~Cправки~ нажмите ~Esc~"),
       {BarArea(252, 275, kKeyEsc)}},
      {"demo (any key ends it)",
       *Utf8ToCp866(" Для выхода из ~Демо~ нажмите любую клавишу"),
       {BarArea(124, 331, kKeySpace)}},
      {"no marks", "plain", {}},
      {"an unclosed mark", "~F2", {BarArea(4, 19, kKeyF2)}},
      {"past the right end", std::string(78, ' ') + "~F1~ x", {BarArea(628, 637, kKeyF1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusLineTapAreas(c.text), c.areas);
  }
}

// Clicks at screen pixels or keys, as a student gives them; a click presses the keys of the area
// under it, a click on nothing fails the test.
using Gesture = std::variant<KeyCode, Point>;

// Plays a list of gestures to the program, one key for each call of Give. TapAreasChanged keeps
// the areas current, so a click is looked up among those on offer when its turn comes, not when
// the list was made.
class TappingHost : public test_support::FakeHost {
 public:
  explicit TappingHost(std::vector<Gesture> gestures) : gestures_(std::move(gestures)) {}
  void Attach(const Screen& screen, KeyQueue& queue) override {
    FakeHost::Attach(screen, queue);
    queue_ = &queue;
  }
  void WaitForKey() override {
    // A wait breaks the series of looks that Poll counts.
    polls_in_a_row_ = 0;
    Give();
  }
  void Give() {
    // A click can stand for several keys. They go out one per call, and the next gesture is taken
    // up only when none of them is left.
    if (pending_.empty()) {
      // With no gesture left the wait would never be answered, so the exception ends the run here.
      if (next_ == gestures_.size()) throw HostStop{HostStop::Kind::kQuiet};
      const Gesture gesture = gestures_[next_++];
      if (const auto* key = std::get_if<KeyCode>(&gesture)) {
        pending_.push_back(*key);
      } else {
        const Point at = std::get<Point>(gesture);
        const auto keys = KeysAt(areas_, at);
        if (!keys) {
          ADD_FAILURE() << "nothing to tap at " << at.x << "," << at.y << " among "
                        << ::testing::PrintToString(areas_);
          // The later gestures assume a screen this click should have led to, so the run stops at
          // the first miss.
          throw HostStop{HostStop::Kind::kQuiet};
        }
        pending_ = *keys;
      }
    }
    queue_->Push(pending_.front());
    pending_.erase(pending_.begin());
  }
  // The demo only looks at the queue, again and again: the next gesture comes on its second
  // look. A single look is the check for auto-repeat copies behind a key just read.
  void Poll() override {
    // Unlike WaitForKey, this lets the program carry on when the gestures have run out. The count
    // is not reset here, so from the second look on, each look that finds the queue empty may
    // bring a gesture until the program waits again.
    if (++polls_in_a_row_ >= 2 && queue_->empty() && pending_.empty() && next_ < gestures_.size()) {
      Give();
    }
  }
  void TapAreasChanged(std::span<const TapArea> areas) override {
    // Copied, since a span only refers to the caller's areas.
    areas_.assign(areas.begin(), areas.end());
  }
  void RunEnded(Screen& screen) override { last_ = screen; }

  [[nodiscard]] const Screen& last() const { return last_; }
  [[nodiscard]] const std::vector<TapArea>& areas() const { return areas_; }

 private:
  std::vector<Gesture> gestures_;
  // Index of the first gesture not yet begun; equal to the size of the list when all have been
  // taken.
  std::size_t next_ = 0;
  int polls_in_a_row_ = 0;
  // Keys of the gesture in progress that the program has still to get.
  std::vector<KeyCode> pending_;
  std::vector<TapArea> areas_;
  KeyQueue* queue_ = nullptr;
  Screen last_;
};

// One whole run of the program in a fresh directory, returning the screen it ended with. If asked,
// it also hands back the areas last reported, replacing what the vector held.
Screen RunWith(std::vector<Gesture> gestures, std::vector<TapArea>* areas_at_end = nullptr) {
  test_support::TempDir dir;
  std::filesystem::copy_file(VELLUMAR_SOURCE_DIR "/assets/vgarus.fnt", dir.path() / "vgarus.fnt");
  std::filesystem::copy_file(VELLUMAR_SOURCE_DIR "/assets/readme.txt", dir.path() / "readme.txt");
  // Declared after the directory and so destroyed before it: the current directory is restored
  // first, then the temporary one is removed.
  test_support::CurrentDirectory here(dir.path());
  TappingHost host(std::move(gestures));
  PlatformOptions options;
  // The same seed for each run, so a tapped and a typed run differ in nothing but their gestures.
  options.seed = 7;
  (void)RunVellumar(host, options);
  if (areas_at_end) *areas_at_end = host.areas();
  return host.last();
}

std::vector<Gesture> Typed(std::string_view utf8) {
  std::vector<Gesture> keys;
  for (const KeyCode key : test_support::TypedKeys(utf8)) keys.emplace_back(key);
  return keys;
}

// Flattens the parts in order, so a case can mix single taps with typed text.
std::vector<Gesture> Join(std::initializer_list<std::vector<Gesture>> parts) {
  std::vector<Gesture> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

constexpr Point kOkButton{320, 255};
constexpr Point kYesButton{260, 255};
constexpr Point kNoButton{380, 255};
// Each point lies inside an area that StatusLineTapAreas is expected to give for the main menu: 50
// in 12 to 91, 150 in 108 to 227, and so on.
constexpr Point kBarF1{50, 470};
constexpr Point kBarF2{150, 470};
constexpr Point kBarF3{280, 470};
constexpr Point kBarF4{370, 470};
constexpr Point kBarF5{450, 470};
constexpr Point kBarEnter{100, 470};
constexpr Point kInputEnter{320, 470};
constexpr Point kHelpEsc{260, 470};
constexpr Point kAnalysisEsc{230, 470};

TEST(TapAreasInTheProgram, TapsGiveTheScreensTheirKeysGive) {
  struct Case {
    const char* name;
    std::vector<Gesture> taps;
    std::vector<Gesture> keys;
  };
  // Also used in the tapped lists, where typing a function is only the way to the screen under
  // test.
  const std::vector<Gesture> plot = Join({Typed("2sin(x)"), {kKeyEnter}});
  const Case cases[] = {
      {"about box OK", {kOkButton}, {kKeyEnter}},
      {"about box, status line Enter", {kBarEnter}, {kKeyEnter}},
      {"new graph, Enter on the line", Join({{kOkButton, kBarF2}, Typed("2sin(x)"), {kInputEnter}}),
       Join({{kKeyEnter, kKeyF2}, plot})},
      {"error message OK", Join({{kOkButton, kBarF2}, Typed("q"), {kInputEnter, kOkButton}}),
       Join({{kKeyEnter, kKeyF2}, Typed("q"), {kKeyEnter, kKeyEnter}})},
      {"clear", Join({{kOkButton, kBarF2}, plot, {kBarF3}}),
       Join({{kKeyEnter, kKeyF2}, plot, {kKeyF3}})},
      {"help and its Esc", {kOkButton, kBarF1, kHelpEsc}, {kKeyEnter, kKeyF1, kKeyEsc}},
      {"help open", {kOkButton, kBarF1}, {kKeyEnter, kKeyF1}},
      {"analysis open", Join({{kOkButton, kBarF2}, plot, {kBarF4}}),
       Join({{kKeyEnter, kKeyF2}, plot, {kKeyF4}})},
      {"analysis Esc", Join({{kOkButton, kBarF2}, plot, {kBarF4, kAnalysisEsc}}),
       Join({{kKeyEnter, kKeyF2}, plot, {kKeyF4, kKeyEsc}})},
      {"no function: confirm Да",
       {kOkButton, kBarF4, kOkButton, kYesButton},
       {kKeyEnter, kKeyF4, kKeyEnter, kKeyEnter}},
      {"no function: confirm Нет",
       {kOkButton, kBarF4, kOkButton, kNoButton},
       {kKeyEnter, kKeyF4, kKeyEnter, kKeyRight, kKeyEnter}},
      {"confirm Нет then Да",
       {kOkButton, kBarF4, kOkButton, KeyCode(kKeyRight), kYesButton},
       {kKeyEnter, kKeyF4, kKeyEnter, kKeyRight, kKeyLeft, kKeyEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both runs start the program anew, and only their final screens are compared. A case
    // therefore ends at the screen it is about, as "help open" and "help and its Esc" do.
    const Screen tapped = RunWith(c.taps);
    const Screen typed = RunWith(c.keys);
    const auto differs = test_support::FirstDifference(tapped, typed);
    EXPECT_FALSE(differs) << "first difference at " << differs->x << "," << differs->y;
  }
}

TEST(TapAreasInTheProgram, TheDemoLineEndsTheDemoAndTheButtonsLeaveWithTheirWindow) {
  std::vector<TapArea> areas;
  // The demo does not wait for keys, so the last tap is given from Poll. Its x = 200 lies in the
  // demo line's area, 124 to 331, which presses Space.
  const Screen after_demo = RunWith({kOkButton, kBarF5, Point{200, 470}}, &areas);
  EXPECT_EQ(areas, StatusLineTapAreas(kMainMenuHint.view()));
  // Ending the demo must leave the same screen as clearing right after the start.
  const Screen cleared = RunWith({kKeyEnter, kKeyF3});
  EXPECT_FALSE(test_support::FirstDifference(after_demo, cleared));

  // The about box's OK is gone once the box is closed: a tap there finds nothing.
  RunWith({kOkButton}, &areas);
  // The areas come from the run just above, which replaced those of the demo run.
  EXPECT_FALSE(KeysAt(areas, kOkButton));
}

}  // namespace
}  // namespace vellumar
