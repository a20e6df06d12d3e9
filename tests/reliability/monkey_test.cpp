// The monkey: long seeded streams of random keys through the whole program, checked as they go.
//
// How it checks without false alarms. A stream of pure noise would leave the test unable to say
// what the screen ought to show, so the stream is built of episodes, each starting and ending
// in the main menu: a few keys that mean nothing there; F1 with stray keys before its Esc; F2
// with a text typed with slips, Backspace and Esc; F3; F5 with a key after a random wait; F4
// with stray keys, its Esc or its save (an empty name first, slips, then a good name), and the
// no-function question answered either way. Each episode ends with a shot, which the host takes
// once the program blocks again, that is back in the main loop. The generator follows only
// what the keys decide: the text InputLine hands over (its resets and its 255-byte cap), and
// whether the program's own recogniser accepts that text with a usable B; texts whose numbers
// could overflow are not typed, so no run-time failure interrupts the stream.
//
// Against the shot before it, each shot must show:
//   - after a window that draws nothing lasting (help, a message, the question, the analysis
//     and its save, keys the menu ignores): the same screen, pixel for pixel, but for help
//     lines longer than the panel, which may leave black or magenta glyphs right of the saved
//     rectangle;
//   - after F3 and after the demo: exactly the fresh main screen of the start;
//   - after a recognised function: changes in at most as many colours as graphs were drawn, each
//     a colour of typed graphs (7, 9..15), none in the columns left and right of the curve's
//     reach, with rows 0..3 and the status bar as on the fresh main screen.
// At the end the status bar is compared with that of a separate fresh run, F10 must end the run
// with the farewell line, and every report file must hold the analysis of its function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "input/key_table.h"
#include "platform/cp866.h"
#include "platform/real_literals.h"
#include "platform/run_time_failure.h"
#include "plot/function_parser.h"
#include "reliability/reliability_support.h"
#include "shell/key_script.h"
#include "support/temp_dir.h"
#include "ui/boxes.h"

namespace vellumar::reliability {
namespace {

namespace fs = std::filesystem;

// The report line of the function: its label, then the text, cut as the window cuts it.
constexpr Cp866String kFunctionLabel{u8"Функция: ~"};
constexpr std::size_t kReportLineLength = 59;
constexpr std::size_t kReportLines = 14;

// Graphs of typed functions take these colours; 8 is the demo's alone.
bool IsTypedGraphColour(Colour c) {
  return c == kLightGrey || (c >= 9 && c <= 15);
}

// The curve's columns run from 5 to 635; the border columns beyond them never change.
constexpr std::int32_t kFirstCurveColumn = 5;
constexpr std::int32_t kLastCurveColumn = 635;
constexpr std::int32_t kFrameRows = 4;  // rows 0..3: black, then the top border line

struct Key {
  std::string token;  // as the script writes it
  KeyCode word;
};

enum class Expect { kUnchanged, kFreshScreen, kGraphs };

struct Episode {
  std::string script;
  Expect expect = Expect::kUnchanged;
  int graphs = 0;
};

class Monkey {
 public:
  explicit Monkey(std::uint32_t seed) : random_(seed) {}

  Episode Next() {
    episode_ = Episode{};
    const int pick = Below(100);
    if (pick < 15) {
      MenuNoise();
    } else if (pick < 27) {
      Help();
    } else if (pick < 55) {
      NewGraph();
    } else if (pick < 62) {
      Press(kByName("F3"));
      episode_.expect = Expect::kFreshScreen;
    } else if (pick < 70) {
      Demo();
    } else {
      Analysis();
    }
    return episode_;
  }

  // The first line each report file must start with, by file name.
  [[nodiscard]] const std::map<std::string, std::string>& reports() const { return reports_; }

 private:
  static Key kByName(const std::string& name) {
    const auto word = KeyWordForName(name);
    EXPECT_TRUE(word.has_value()) << name;
    return Key{name, word.value_or(kNoKey)};
  }
  static Key Typed(char c) {
    std::string token = "\"";
    if (c == '"' || c == '\\') token += '\\';
    token += c;
    token += '"';
    return Key{token, KeyWordForCharacter(static_cast<unsigned char>(c))};
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& OneOf(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }

  void Press(const Key& key) {
    episode_.script += key.token;
    episode_.script += ' ';
  }
  void Wait(int ms) { episode_.script += "wait:" + std::to_string(ms) + " "; }

  // Keys that the main menu ignores (none of F1..F5 and no quit key).
  Key IdleKey() {
    static const std::vector<std::string> kNames = {
        "Enter", "Esc",   "Space",     "Backspace", "Left",    "Right", "Up",    "Down", "Tab",
        "F6",    "F7",    "F8",        "F9",        "Home",    "End",   "PgUp",  "PgDn", "Ins",
        "Del",   "Alt-Q", "Shift-F10", "Ctrl-F10",  "Alt-F10", "Alt-A", "Ctrl-A"};
    if (Chance(40)) return Typed(OneOf(std::vector<char>{'q', 'x', 'Q', 'X', '1', '0', 'a', ' '}));
    return kByName(OneOf(kNames));
  }
  // Any key but the quit keys and those in `closing`.
  Key StrayKey(const std::vector<KeyCode>& closing) {
    for (;;) {
      const Key key = Chance(25)
                          ? kByName(OneOf(std::vector<std::string>{"F1", "F2", "F3", "F4", "F5"}))
                          : IdleKey();
      bool closes = false;
      for (const KeyCode c : closing) closes = closes || key.word == c;
      if (!closes) return key;
    }
  }
  void StrayKeys(const std::vector<KeyCode>& closing, int most) {
    for (int i = Below(most + 1); i > 0; --i) Press(StrayKey(closing));
  }
  // A box that closes on Enter, Space or Esc.
  void CloseMessage() {
    StrayKeys({kKeyEnter, kKeySpace, kKeyEsc}, 3);
    Press(kByName(OneOf(std::vector<std::string>{"Enter", "Space", "Esc"})));
  }

  void MenuNoise() {
    for (int i = 1 + Below(4); i > 0; --i) Press(IdleKey());
  }

  void Help() {
    Press(kByName("F1"));
    StrayKeys({kKeyEsc}, 4);
    Press(kByName("Esc"));
  }

  void Demo() {
    Press(kByName("F5"));
    Wait(Below(4000));
    Press(StrayKey({}));
    episode_.expect = Expect::kFreshScreen;
  }

  // A function text as a student might type it.
  std::string FunctionText() {
    std::string text;
    if (Chance(15)) text += OneOf(std::vector<std::string>{"y=", "Y = ", "y ="});
    text += OneOf(std::vector<std::string>{"", "", "-", "2", "3", "0.5", "-1.5", "12.5", "0"});
    if (Chance(10)) text += ' ';
    text += OneOf(std::vector<std::string>{"sin", "cos", "tg", "ctg", "SIN", "Cos", "TG", "cTg"});
    const bool parens = !Chance(10);
    text += parens ? "(" : " ";
    text += OneOf(std::vector<std::string>{"", "", "-", "2", "3", "0.5", "-0.5", "3.75", "0", "."});
    text += Chance(50) ? 'x' : 'X';
    if (parens) {
      text += OneOf(std::vector<std::string>{"", "", "+1", "-1", "+3.14", " - 2.5", "+-1", "-1-2"});
      text += ')';
    }
    if (Chance(10)) text += OneOf(std::vector<std::string>{"+1", ")", "(", "=Y", "+cos(x)"});
    // Slips: a character that does not belong, one lost, or a run of blanks past the field.
    const int slip = Below(100);
    const std::string stray = "*/^,pzq()+-.0123456789 ";
    if (slip < 10) {
      text.insert(static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1)), 1,
                  stray[static_cast<std::size_t>(Below(static_cast<int>(stray.size())))]);
    } else if (slip < 15 && !text.empty()) {
      text.erase(static_cast<std::size_t>(Below(static_cast<int>(text.size()))), 1);
    } else if (slip < 20) {
      text = std::string(static_cast<std::size_t>(20 + Below(260)), ' ') + text;
    }
    return text;
  }

  // Types into InputLine and presses Enter; returns the text the dialog hands over.
  Text TypeLine(const std::string& final_text, bool with_slips) {
    Text line;
    const auto press = [&](const Key& key) {
      Press(key);
      if (key.word == kKeyBackspace || key.word == kKeyEsc) {
        line.clear();
      } else if (line.size() < kMaxTextLength) {
        line += static_cast<char>(key.word.character());
      }
    };
    if (with_slips) {
      for (int round = Below(3); round > 0; --round) {
        for (int i = Below(6); i > 0; --i) {
          press(Chance(70) ? Typed(static_cast<char>('a' + Below(26)))
                           : kByName(OneOf(
                                 std::vector<std::string>{"Left", "Right", "F3", "Tab", "Space"})));
        }
        press(kByName(Chance(50) ? "Backspace" : "Esc"));
      }
    }
    for (const char c : final_text) press(Typed(c));
    Press(kByName("Enter"));
    return line;
  }

  struct Recognised {
    bool recognised = false;
    bool usable = false;  // B is not 0
  };
  // What the program will make of the text, or nullopt for a text that could overflow.
  static std::optional<Recognised> Predict(const Text& line) {
    FunctionKind kind{};
    StoredReal a, b, c;
    try {
      if (!ParseFunctionText(UpperCase(line), kind, a, b, c)) return Recognised{};
    } catch (const RunTimeFailure&) {
      return std::nullopt;
    }
    const auto fits = [](StoredReal v) { return std::fabs(ToLongDouble(v.value())) <= 100.0L; };
    if (!fits(a) || !fits(b) || !fits(c)) return std::nullopt;
    if (b != StoredReal{} && std::fabs(ToLongDouble(b.value())) < 0.01L) return std::nullopt;
    return Recognised{true, b != StoredReal{}};
  }

  // The F2 dialog and what follows it: a graph, or the error box.
  void TypeFunction() {
    std::string text;
    Text line;
    std::optional<Recognised> outcome;
    const std::size_t start = episode_.script.size();
    do {
      episode_.script.resize(start);
      text = FunctionText();
      line = TypeLine(text, Chance(30));
      outcome = Predict(line);
    } while (!outcome);
    if (!outcome->recognised) {
      CloseMessage();
      return;
    }
    ++episode_.graphs;
    episode_.expect = Expect::kGraphs;
    function_set_ = outcome->usable;
    if (function_set_) function_text_ = UpperCase(line);
  }

  void NewGraph() {
    Press(kByName("F2"));
    TypeFunction();
  }

  void Analysis() {
    Press(kByName("F4"));
    while (!function_set_) {
      CloseMessage();  // "no function is set"
      // The question: the selection starts on yes; Left and Right move it.
      bool yes = true;
      for (int i = Below(4); i > 0; --i) {
        const Key key = Chance(60) ? kByName(Chance(50) ? "Left" : "Right")
                                   : StrayKey({kKeyEnter, kKeySpace, kKeyEsc});
        Press(key);
        if (key.word == kKeyLeft) yes = true;
        if (key.word == kKeyRight) yes = false;
      }
      const Key answer = kByName(OneOf(std::vector<std::string>{"Enter", "Space", "Esc"}));
      Press(answer);
      if (answer.word == kKeyEsc || !yes) return;
      TypeFunction();
    }
    StrayKeys({kKeyEsc, kKeyF2}, 3);
    if (Chance(60)) {
      Press(kByName("Esc"));
      return;
    }
    Press(kByName("F2"));
    // The name is asked again while it is empty.
    for (int i = Below(3); i > 0; --i) Press(kByName("Enter"));
    const std::string name = "r" + std::to_string(Below(40)) + ".txt";
    const Text typed = TypeLine(name, Chance(40));
    EXPECT_EQ(typed, name);
    reports_[name] = (kFunctionLabel.text() + function_text_).substr(0, kReportLineLength);
  }

  std::mt19937 random_;
  Episode episode_;
  bool function_set_ = false;
  Text function_text_;
  std::map<std::string, std::string> reports_;
};

// The checks of one shot against the one before it; empty when all is well.
std::string CheckEpisode(const Episode& episode, const Screen& fresh, const Screen& before,
                         const Screen& after) {
  switch (episode.expect) {
    case Expect::kUnchanged: {
      const ScreenDiff diff = CompareScreens(before, after, [&](Point p) {
        const Colour c = after.At(p.x, p.y);
        return kHelpOverrun.Contains(p) && (c == kBlack || c == kMagenta);
      });
      return diff.count == 0 ? "" : "the screen changed: " + Describe(diff, before, after);
    }
    case Expect::kFreshScreen: {
      const ScreenDiff diff = CompareScreens(fresh, after);
      return diff.count == 0 ? "" : "not the fresh main screen: " + Describe(diff, fresh, after);
    }
    case Expect::kGraphs: {
      const ScreenDiff frame = CompareScreens(
          fresh, after, [](Point p) { return p.y >= kFrameRows && !kStatusBarRect.Contains(p); });
      if (frame.count != 0) return "top rows or status bar: " + Describe(frame, fresh, after);
      std::set<Colour> colours;
      const ScreenDiff diff = CompareScreens(before, after, [&](Point p) {
        const Colour c = after.At(p.x, p.y);
        if (p.x < kFirstCurveColumn || p.x > kLastCurveColumn || !IsTypedGraphColour(c)) {
          return false;
        }
        colours.insert(c);
        return true;
      });
      if (diff.count != 0) return "not a graph: " + Describe(diff, before, after);
      if (colours.size() > static_cast<std::size_t>(episode.graphs)) {
        return std::to_string(colours.size()) + " colours for " + std::to_string(episode.graphs) +
               " graphs";
      }
      return "";
    }
  }
  return "unknown expectation";
}

void RunMonkey(std::uint32_t seed, int episodes) {
  SCOPED_TRACE("monkey seed " + std::to_string(seed));
  test_support::CurrentTempDir dir;
  Monkey monkey(seed);
  std::vector<Episode> plan;
  std::string script = "Enter shot:start\n";
  for (int i = 0; i < episodes; ++i) {
    plan.push_back(monkey.Next());
    script += plan.back().script + "shot:" + std::to_string(i) + "\n";
  }
  script += "F10\n";
  if (::testing::Test::HasFailure()) return;

  const HeadlessResult result = RunSession(script, true, std::nullopt, seed);
  ASSERT_EQ(result.shots.size(), plan.size() + 1)
      << "the run ended early, exit status " << result.exit_status;
  const Screen& fresh = result.shots.front().screen;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const std::string trouble =
        CheckEpisode(plan[i], fresh, result.shots[i].screen, result.shots[i + 1].screen);
    ASSERT_EQ(trouble, "") << "episode " << i << ": " << plan[i].script;
  }

  // Still in the main loop: the status bar of a fresh run, and F10 ends it as it should.
  const HeadlessResult fresh_run = RunSession("Enter", true, std::nullopt, seed);
  EXPECT_TRUE(SameStatusBar(result.shots.back().screen, fresh_run.screen));
  EXPECT_TRUE(EndedWithFarewell(result)) << "exit status " << result.exit_status;

  for (const auto& [name, first_line] : monkey.reports()) {
    SCOPED_TRACE(name);
    const std::string bytes = test_support::ReadFile(dir.path() / name);
    EXPECT_TRUE(bytes.starts_with(first_line + "\r\n"));
    std::size_t line_ends = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
      ++line_ends;
    }
    EXPECT_EQ(line_ends, kReportLines);
    EXPECT_TRUE(bytes.ends_with("\r\n"));
  }
}

TEST(Monkey, RandomKeyStreamsKeepTheScreenAndTheMainLoopIntact) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) RunMonkey(seed, 150);
}

}  // namespace
}  // namespace vellumar::reliability
