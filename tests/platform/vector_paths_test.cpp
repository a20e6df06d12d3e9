// The switch to the portable twins of the vector paths: read from the environment once, taken
// by every path, and the same screens either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pixel_words.h"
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
class PortableSetting {
 public:
  explicit PortableSetting(std::optional<std::string> value) {
    if (const char* before = std::getenv(kName)) before_ = before;
    if (value) {
      ::setenv(kName, value->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  ~PortableSetting() {
    if (before_) {
      ::setenv(kName, before_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  PortableSetting(const PortableSetting&) = delete;
  PortableSetting& operator=(const PortableSetting&) = delete;

  static constexpr const char* kName = "VELLUMAR_PORTABLE";

 private:
  std::optional<std::string> before_;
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
                std::optional<std::string> portable) {
  const PortableSetting setting(std::move(portable));
  std::vector<std::string> strings = {VELLUMAR_BINARY, "--headless"};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
      status = WEXITSTATUS(wait_status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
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
