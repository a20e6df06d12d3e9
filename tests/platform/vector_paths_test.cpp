// The switch to the portable twins of the vector paths: read from the environment once, taken
// by every path, and the same screens either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/pixel_words.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

// What the processor offers, asked the processor's own way.
VectorPaths Offered() {
  VectorPaths offered;
  offered.vector_types = true;
#if defined(__SSE2__)
  offered.sse2 = true;
  offered.ssse3 = __builtin_cpu_supports("ssse3");
  offered.avx2 = __builtin_cpu_supports("avx2");
#endif
  return offered;
}

bool Same(const VectorPaths& a, const VectorPaths& b) {
  return a.vector_types == b.vector_types && a.sse2 == b.sse2 && a.ssse3 == b.ssse3 &&
         a.avx2 == b.avx2;
}

// Sets or removes VELLUMAR_PORTABLE for the life of the object.
class PortableSetting : public test_support::ScopedVariable {
 public:
  explicit PortableSetting(const std::optional<std::string>& value)
      : ScopedVariable(kName, value) {}
  static constexpr const char* kName = "VELLUMAR_PORTABLE";
};

// The setting is read once per process, so each case is asked in a fresh process: a death
// test of the "threadsafe" style runs the test binary anew, with the environment as set here.
TEST(VectorPaths, TheEnvironmentForcesThePortableTwins) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::optional<std::string> value;
    bool forced;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true},
  };
  const VectorPaths portable{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "VELLUMAR_PORTABLE=" + *c.value : "VELLUMAR_PORTABLE unset");
    const PortableSetting setting(c.value);
    const VectorPaths& wanted = c.forced ? portable : Offered();
    EXPECT_EXIT(std::exit(Same(VectorPathsInUse(), wanted) ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
  }
}

// Runs the program headless in `dir` with VELLUMAR_PORTABLE as given; its exit status.
int RunHeadless(const std::vector<std::string>& args, const test_support::TempDir& dir,
                const std::optional<std::string>& portable) {
  const PortableSetting setting(portable);
  std::vector<std::string> all = {"--headless"};
  all.insert(all.end(), args.begin(), args.end());
  return test_support::RunProgram(VELLUMAR_BINARY, all, dir.path()).status;
}

// Windows saved and put back (captures and restores), glyphs, bars, a graph, the help text
// past the panel, and the screenshots encoded: byte for byte the same files both ways.
TEST(VectorPaths, TheScreensAreTheSameFilesEitherWay) {
  const std::vector<std::string> shots = {"about.png", "graph.png", "analysis.png", "help.png",
                                          "final.png"};
  const std::string keys =
      "shot:about.png Enter F2 \"2sin(3x+1)\" Enter F2 \"-0.5tg(x-1)\" Enter shot:graph.png F4 "
      "shot:analysis.png Esc F1 shot:help.png Esc F10";
  const test_support::TempDir vector_ways;
  const test_support::TempDir portable_ways;
  const std::vector<std::string> args = {"--seed",       "3",        "--keys", keys,
                                         "--screenshot", "final.png"};
  ASSERT_EQ(RunHeadless(args, vector_ways, "0"), 0);
  ASSERT_EQ(RunHeadless(args, portable_ways, "1"), 0);
  for (const std::string& shot : shots) {
    const std::string vector_bytes = vector_ways.Read(shot);
    ASSERT_FALSE(vector_bytes.empty()) << shot;
    EXPECT_TRUE(vector_bytes == portable_ways.Read(shot)) << shot << " differs";
  }
  EXPECT_NE(vector_ways.Read("graph.png"), vector_ways.Read("analysis.png"));
}

}  // namespace
}  // namespace vellumar
