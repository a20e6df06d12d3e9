// Tests of the new-graph command and the demo on a scripted platform.
#include "plot/new_graph.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "input/key_table.h"
#include "platform/quit_program.h"
#include "platform/real_literals.h"
#include "platform/run_time_failure.h"
#include "plot/plot_test_support.h"
#include "plot/plotter.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"

namespace vellumar {
namespace {

using plot_test::Session;

StoredReal Real(long double v) {
  return Stored(v);
}

// The seed fixes the random draws that follow, while the ClearPlot call gives each session the
// same starting picture. Tests build a second session this way as the expected screen, so a pixel
// comparison shows just what was drawn afterwards.
std::unique_ptr<Session> MainScreen(std::uint32_t seed = 1) {
  auto s = std::make_unique<Session>(seed);
  ClearPlot(s->platform, s->state);
  return s;
}

bool SameScreen(const Screen& a, const Screen& b) {
  return a.pixels() == b.pixels();
}

TEST(ApplyFunctionText, RecognisedTextIsDrawnAndStored) {
  auto s = MainScreen();
  ApplyFunctionText(s->platform, s->state, "2sin(3x+1)");
  const FunctionModel& model = s->state.function_model;
  EXPECT_EQ(model.kind, FunctionKind::kSin);
  EXPECT_EQ(model.a, Real(2));
  EXPECT_EQ(model.b, Real(3));
  EXPECT_EQ(model.c, Real(1));
  EXPECT_EQ(model.text, "2SIN(3X+1)");

  auto expected = MainScreen();
  // The colour is drawn at random, so the replay takes it from the session under test instead of
  // predicting it.
  PlotFunction(expected->platform, expected->state, FunctionKind::kSin, Real(2), Real(3), Real(1),
               s->state.plot_colour, false);
  EXPECT_TRUE(SameScreen(s->screen(), expected->screen()));
}

TEST(ApplyFunctionText, TwoGraphsBothStay) {
  auto s = MainScreen();
  ApplyFunctionText(s->platform, s->state, "sin(x)");
  // The second call overwrites plot_colour, so the first graph's colour has to be copied before
  // it.
  const Colour first = s->state.plot_colour;
  ApplyFunctionText(s->platform, s->state, "-ctg(0.5x-1)");
  const Colour second = s->state.plot_colour;
  EXPECT_EQ(s->state.function_model.kind, FunctionKind::kCtg);
  EXPECT_EQ(s->state.function_model.text, "-CTG(0.5X-1)");

  auto expected = MainScreen();
  PlotFunction(expected->platform, expected->state, FunctionKind::kSin, Real(1), Real(1), Real(0),
               first, false);
  PlotFunction(expected->platform, expected->state, FunctionKind::kCtg, Real(-1), Real(0.5L),
               Real(-1), second, false);
  EXPECT_TRUE(SameScreen(s->screen(), expected->screen()));
}

TEST(ApplyFunctionText, UnrecognisedTextShowsTheMessageAndChangesNothing) {
  for (const char* text : {"2*SIN(X)", "", "tan(x)"}) {
    SCOPED_TRACE(text);
    auto s = MainScreen();
    ApplyFunctionText(s->platform, s->state, "cos(x)");
    const FunctionModel before = s->state.function_model;
    // A copy is needed because the session goes on drawing into its own screen; equality later
    // shows that the box put back what it covered, the cosine graph included.
    const auto screen_before = std::make_unique<Screen>(s->screen());
    // Read after the cosine graph, whose own colour draw has already moved the seed; a later
    // difference therefore comes from the rejected text alone.
    const std::uint32_t seed_before = s->platform.random().seed();

    // The message box stays until Enter.
    s->host.TypeAt(0, kKeyEnter);
    ApplyFunctionText(s->platform, s->state, text);
    EXPECT_EQ(s->state.last_key, kKeyEnter);
    EXPECT_TRUE(s->platform.keys().empty());

    EXPECT_TRUE(SameScreen(s->screen(), *screen_before));
    EXPECT_EQ(s->state.function_model.kind, before.kind);
    EXPECT_EQ(s->state.function_model.a, before.a);
    EXPECT_EQ(s->state.function_model.b, before.b);
    EXPECT_EQ(s->state.function_model.c, before.c);
    EXPECT_EQ(s->state.function_model.text, before.text);
    // The colour was drawn all the same.
    EXPECT_NE(s->platform.random().seed(), seed_before);
  }
}

TEST(ApplyFunctionText, MessageBoxShowsTheErrorTexts) {
  // The box as it stands while it waits for its key, against the box of the same texts.
  auto s = MainScreen();
  std::unique_ptr<Screen> shown;
  // The box is gone once the call returns, so the picture is taken from inside the wait for a key.
  // The Enter must be queued before the call, since that wait would otherwise have nothing to end
  // it.
  s->host.on_wait = [&] { shown = std::make_unique<Screen>(s->screen()); };
  s->host.TypeAt(0, kKeyEnter);
  ApplyFunctionText(s->platform, s->state, "2*SIN(X)");

  auto probe = MainScreen();
  std::unique_ptr<Screen> expected;
  probe->host.on_wait = [&] { expected = std::make_unique<Screen>(probe->screen()); };
  probe->host.TypeAt(0, kKeyEnter);
  constexpr Cp866String kTitle{u8"Ошибка"};
  constexpr Cp866String kText{u8"Не могу распознать функцию!"};
  ShowMessage(probe->platform, probe->state, kTitle, kText);

  ASSERT_TRUE(shown && expected);
  EXPECT_TRUE(SameScreen(*shown, *expected));
  // Guards the comparison above: had the hook caught the plot without a box, both pictures could
  // match and prove nothing.
  EXPECT_FALSE(SameScreen(*shown, s->screen()));
}

TEST(ApplyFunctionText, TypedGraphColoursAreNeverDarkGrey) {
  auto s = MainScreen(12345);
  std::set<int> colours;
  for (int i = 0; i < 400; ++i) {
    ApplyFunctionText(s->platform, s->state, "0SIN(X)");
    colours.insert(s->state.plot_colour);
  }
  // Set equality checks both directions: 8 is absent, and each of the other eight colours did turn
  // up in the 400 draws. The fixed seed makes the outcome repeatable.
  EXPECT_EQ(colours, (std::set<int>{7, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(ApplyFunctionText, ZeroFactorOfXIsStoredAsUnset) {
  auto s = MainScreen();
  ApplyFunctionText(s->platform, s->state, "sin(0x)");
  EXPECT_EQ(s->state.function_model.b, StoredReal{});
  EXPECT_EQ(s->state.function_model.text, "SIN(0X)");
  // With a zero factor and nothing added, the sine is 0 throughout, so the graph is a flat line on
  // row 240. Its samples run from -315 to 315 around column 320, which gives columns 5 to 635.
  for (int column = 5; column <= 635; ++column) {
    EXPECT_EQ(s->screen().At(column, 240), s->state.plot_colour) << column;
  }
}

TEST(ApplyFunctionText, CoefficientTooLargeIsFailure205) {
  auto s = MainScreen();
  // A 1 with 39 zeros is 1e39, past the largest stored real of about 1.7e38. The texts below put
  // it in each of the three coefficients in turn.
  const std::string forty_digits = "1" + std::string(39, '0');
  for (const std::string& text :
       {forty_digits + "SIN(X)", "SIN(" + forty_digits + "X)", "SIN(X+" + forty_digits + ")"}) {
    SCOPED_TRACE(text);
    try {
      ApplyFunctionText(s->platform, s->state, text);
      ADD_FAILURE() << "no failure raised";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::kFloatingPointOverflow);
    }
    // The failure leaves before the text is stored. One session serves all three cases, so a text
    // kept by an earlier one would show here too.
    EXPECT_TRUE(s->state.function_model.text.empty());
  }
}

TEST(NewGraph, TypedTextBecomesTheFunction) {
  auto s = MainScreen();
  for (const char ch : std::string("2sin(3x+1)")) {
    s->host.TypeAt(0, KeyCode::FromParts(0, static_cast<std::uint8_t>(ch)));
  }
  s->host.TypeAt(0, kKeyEnter);
  NewGraph(s->platform, s->state);
  EXPECT_EQ(s->state.function_model.text, "2SIN(3X+1)");
  EXPECT_EQ(s->state.function_model.b, Real(3));
  EXPECT_EQ(s->state.last_key, kKeyEnter);
}

// One graph of the demo as its random draws give it.
struct DemoGraph {
  FunctionKind kind;
  StoredReal a, b, c;
  Colour colour;
};

// Repeats the demo's draws on a copy of its generator, so the number and order of the Random calls
// must match the demo's or every later value shifts. Each conditional evaluates one branch, which
// makes five draws per graph whatever the kind. A wave gets a from 1 to 6 and b of 2, 1, 2/3 or
// 1/2; the other kinds get a of 1 or 2 and b of 1, 1/2 or 1/3.
DemoGraph DrawDemoGraph(RandomGenerator& random) {
  DemoGraph g{};
  g.kind = static_cast<FunctionKind>(random.Random(4));
  const bool wave = g.kind == FunctionKind::kSin || g.kind == FunctionKind::kCos;
  g.a = Real(wave ? random.Random(6) + 1 : random.Random(2) + 1);
  g.b = Real(wave ? 2.0L / (random.Random(4) + 1) : 1.0L / (random.Random(3) + 1));
  g.c = Real(random.Random(10) / 2.0L);
  g.colour = static_cast<Colour>(random.Random(8) + 8);
  return g;
}

// A wave is drawn point by point: 630 samples at 2 ms each, then the 500 ms pause, 1760 ms in all.
// The other kinds take the pause alone.
std::uint64_t DemoGraphMs(const DemoGraph& g) {
  const bool wave = g.kind == FunctionKind::kSin || g.kind == FunctionKind::kCos;
  return (wave ? 630 * 2 : 0) + 500;
}

TEST(RunDemo, KeyAlreadyWaitingDrawsNoGraph) {
  auto s = MainScreen();
  const std::uint32_t seed = s->platform.random().seed();
  s->host.TypeAt(0, kKeyF2);
  RunDemo(s->platform, s->state);
  // An unchanged seed proves that not even the first graph's kind was drawn, and the clock still
  // at 0 that nothing was waited for.
  EXPECT_EQ(s->platform.random().seed(), seed);
  EXPECT_EQ(s->state.last_key, kKeyF2);
  EXPECT_TRUE(s->platform.keys().empty());
  EXPECT_EQ(s->host.NowMs(), 0u);
  EXPECT_TRUE(SameScreen(s->screen(), MainScreen()->screen()));
}

TEST(RunDemo, KeyIsNoticedAfterTheGraphsPause) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    auto s = MainScreen(seed);
    // Copied before the demo runs, so the replica starts from the same seed without advancing the
    // session's generator.
    RandomGenerator replica = s->platform.random();
    const DemoGraph first = DrawDemoGraph(replica);
    // Typed while the first graph is drawn or during its pause.
    s->host.TypeAt(1, kKeyF2);
    // A marker: the demo's graphs must not replace the function the user entered.
    s->state.function_model.text = "COS(X)";
    RunDemo(s->platform, s->state);
    // The key arrives at 1 ms, yet the whole graph and its pause run out first; the matching seed
    // below shows that no second graph was begun.
    EXPECT_EQ(s->host.NowMs(), DemoGraphMs(first));
    EXPECT_EQ(s->platform.random().seed(), replica.seed());
    EXPECT_EQ(s->state.last_key, kKeyF2);
    EXPECT_EQ(s->state.function_model.text, "COS(X)");
    EXPECT_TRUE(SameScreen(s->screen(), MainScreen()->screen()));
  }
}

TEST(RunDemo, GraphsComeInPassesOfThree) {
  auto s = MainScreen(77);
  RandomGenerator replica = s->platform.random();
  std::vector<DemoGraph> graphs;
  for (int i = 0; i < 4; ++i) graphs.push_back(DrawDemoGraph(replica));

  std::vector<std::unique_ptr<Screen>> at_pause;
  s->host.on_sleep = [&](std::uint64_t ms) {
    // The 500 ms sleep marks a finished graph, as opposed to the short waits between a wave's
    // points. Pauses after the fourth are ignored.
    if (ms == 500 && at_pause.size() < 4) at_pause.push_back(std::make_unique<Screen>(s->screen()));
  };
  // Four graphs last at most 4 * 1760 = 7040 ms, so the key comes well after the last picture
  // needed.
  s->host.TypeAt(60'000, kKeySpace);
  RunDemo(s->platform, s->state);
  ASSERT_EQ(at_pause.size(), 4u);

  auto expected = MainScreen();
  ShowStatus(expected->platform, expected->state, kDemoHint);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Graphs 0 to 2 pile up on one picture. The fourth opens a new pass, so the plot area is
    // blacked out and the axes redrawn first, while the hint in the status bar stays.
    if (i == 3) {
      Graphics& g = expected->platform.graphics();
      g.SetFillStyle(1, kBlack);
      g.Bar(4, 4, 635, 459);
      DrawAxes(expected->platform, expected->state);
    }
    const DemoGraph& graph = graphs[i];
    PlotFunction(expected->platform, expected->state, graph.kind, graph.a, graph.b, graph.c,
                 graph.colour, true);
    EXPECT_TRUE(SameScreen(*at_pause[i], expected->screen()));
  }
}

TEST(RunDemo, SameSeedSameDemo) {
  std::unique_ptr<Screen> shots[2];
  for (auto& shot : shots) {
    auto s = MainScreen(2024);
    s->host.on_sleep = [&](std::uint64_t) {
      // Keeps the first picture at or after 9 seconds, by which time several graphs have been
      // drawn; the key at 20 seconds ends the run later.
      if (s->host.NowMs() >= 9'000 && !shot) shot = std::make_unique<Screen>(s->screen());
    };
    s->host.TypeAt(20'000, kKeySpace);
    RunDemo(s->platform, s->state);
  }
  ASSERT_TRUE(shots[0] && shots[1]);
  EXPECT_TRUE(SameScreen(*shots[0], *shots[1]));
}

TEST(RunDemo, QuitKeyEndsTheProgram) {
  auto s = MainScreen();
  s->host.TypeAt(100, kKeyF10);
  // Unlike other keys, which make RunDemo return with the key in last_key, F10 leaves by an
  // exception that passes through the demo.
  EXPECT_THROW(RunDemo(s->platform, s->state), ProgramExit);
}

}  // namespace
}  // namespace vellumar
