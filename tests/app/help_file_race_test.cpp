// F1 while readme.txt is swapped for a pipe over and over: the window shows the whole text or an
// empty panel, and never waits for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "hosts/headless/headless_host.h"
#include "support/name_swapper.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

constexpr int kLineTop = 138;  // help line 1
constexpr int kLineStep = 16;
constexpr unsigned kWatchdogSeconds = 120;  // a session waiting on the pipe ends the test here

bool LineHasInk(const Screen& s, int line) {
  const int top = kLineTop + kLineStep * (line - 1);
  for (int y = top; y < top + 16; ++y)
    for (int x = 95; x <= 559; ++x)
      if (s.At(x, y) == kBlack || s.At(x, y) == kMagenta) return true;
  return false;
}

TEST(HelpFileRace, APipeSwappedInIsAnEmptyPanelNeverAWait) {
  std::string pattern = (fs::temp_directory_path() / "vellumar-help-race-XXXXXX");
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  if (!testing::NameSwapper::Supported(dir)) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no exchange of names here";
  }
  fs::copy_file(VELLUMAR_SOURCE_DIR "/assets/vgarus.fnt", dir / "vgarus.fnt");
  std::ofstream(dir / "readme.txt", std::ios::binary) << "Line 1\r\nLine 2\r\nLine 3\r\n";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const fs::path old_dir = fs::current_path();
  fs::current_path(dir);
  ::alarm(kWatchdogSeconds);

  constexpr int kSessions = 150;
  int shown = 0;
  {
    testing::NameSwapper swapper(dir / "readme.txt", dir / "pipe");
    HeadlessOptions options;
    options.script = "Enter F1";
    options.platform.seed = 1;
    const auto result = std::make_unique<HeadlessResult>();
    for (int i = 0; i < kSessions; ++i) {
      RunHeadlessSession(options, *result);
      const bool first = LineHasInk(result->screen, 1);
      // All three lines or none: a text is never read halfway from a pipe.
      EXPECT_EQ(LineHasInk(result->screen, 2), first) << "session " << i;
      EXPECT_EQ(LineHasInk(result->screen, 3), first) << "session " << i;
      EXPECT_FALSE(LineHasInk(result->screen, 4)) << "session " << i;
      shown += first ? 1 : 0;
    }
    swapper.Stop();
  }
  ::alarm(0);
  fs::current_path(old_dir);
  fs::remove_all(dir);
  EXPECT_GT(shown, 0) << "the text itself was never met";
}

}  // namespace
}  // namespace vellumar
