// The browser host's pure parts: the pacing of pauses on late timers and the watch for written
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hosts/web/delay_pacer.h"
#include "hosts/web/file_watch.h"

namespace vellumar {
namespace {

// Drives the pacer as the host does: each pause asks for `pause_ms` after the program's current
// time, the host sleeps until the real clock reaches the deadline, and the timer wakes `late_ms`
// after it asked (at least `granularity_ms` when it sleeps at all). Returns the real time used.
struct PacedRun {
  double real_ms = 0;
  double program_ms = 0;
  bool clock_went_back = false;
};

PacedRun RunPauses(int count, double pause_ms, double compute_ms, double granularity_ms,
                   double late_ms) {
  DelayPacer pacer;
  PacedRun run;
  double last_program = 0;
  for (int i = 0; i < count; ++i) {
    run.real_ms += compute_ms;
    const double deadline = pacer.ProgramMs(run.real_ms) + pause_ms;
    const double remaining = pacer.RemainingMs(deadline, run.real_ms);
    if (remaining > 0) run.real_ms += std::max(remaining, granularity_ms) + late_ms;
    pacer.Reached(deadline, run.real_ms);
    const double program = pacer.ProgramMs(run.real_ms);
    if (program < last_program) run.clock_went_back = true;
    last_program = program;
  }
  run.program_ms = last_program;
  return run;
}

TEST(DelayPacer, PausesKeepTheirLengthOnAverageOnLateTimers) {
  struct Case {
    const char* what;
    double pause_ms, compute_ms, granularity_ms, late_ms;
  };
  const Case cases[] = {
      {"2 ms pauses on 4 ms timers", 2, 0, 4, 0},
      {"2 ms pauses on timers a millisecond late", 2, 0.1, 4, 1},
      {"10 ms pauses, 3 ms of drawing between", 10, 3, 4, 1.5},
      {"exact timers", 5, 0.5, 0, 0},
  };
  for (const Case& c : cases) {
    constexpr int kCount = 1000;
    const PacedRun run = RunPauses(kCount, c.pause_ms, c.compute_ms, c.granularity_ms, c.late_ms);
    const double wanted = kCount * (c.pause_ms + c.compute_ms);
    // The real time is the program's plus at most one timer's lateness, never twice the pauses.
    EXPECT_GE(run.real_ms, wanted - 1e-6) << c.what;
    EXPECT_LE(run.real_ms, wanted + c.granularity_ms + c.late_ms + 1e-6) << c.what;
    EXPECT_NEAR(run.program_ms, wanted, 1e-6) << c.what;
    EXPECT_FALSE(run.clock_went_back) << c.what;
  }
}

TEST(DelayPacer, DebtIsCappedAfterALongStall) {
  DelayPacer pacer;
  // A background tab: the timer of a 2 ms pause fires a second late.
  pacer.Reached(2, 1002);
  EXPECT_EQ(pacer.debt_ms(), DelayPacer::kMaxDebtMs);
  // The program's clock jumps ahead rather than rushing through a second of later pauses.
  EXPECT_EQ(pacer.ProgramMs(1002), 1002 - DelayPacer::kMaxDebtMs);
  EXPECT_GT(pacer.RemainingMs(pacer.ProgramMs(1002) + 2 * DelayPacer::kMaxDebtMs, 1002), 0);
}

TEST(DelayPacer, WaitingForTheUserClearsTheDebt) {
  DelayPacer pacer;
  pacer.Reached(100, 140);
  EXPECT_EQ(pacer.ProgramMs(140), 100);
  pacer.Forgive();
  EXPECT_EQ(pacer.ProgramMs(150), 150);
  // A pause asked for after the wait is as long as asked.
  EXPECT_EQ(pacer.RemainingMs(150 + 300, 150), 300);
}

TEST(DelayPacer, OversleepingBeyondADueDeadlineNeverMakesDebtNegative) {
  DelayPacer pacer;
  pacer.Reached(50, 40);  // left early (cannot happen, but must not give the program extra time)
  EXPECT_EQ(pacer.debt_ms(), 0);
  EXPECT_EQ(pacer.ProgramMs(40), 40);
}

class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("vellumar-file-watch-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A save as the report does it: a temporary file beside the target, renamed over it.
  void SaveAtomically(const std::string& name, const std::string& bytes) {
    Write(name + ".tmp", bytes);
    std::filesystem::rename(dir_ / (name + ".tmp"), dir_ / name);
  }

  std::filesystem::path dir_;
};

TEST_F(FileWatchTest, FilesThereAtTheStartAreNotOffered) {
  Write("vgarus.fnt", std::string(4096, 'x'));
  Write("readme.txt", "help");
  FileWatch watch(dir_);
  EXPECT_TRUE(watch.TakeChanged().empty());
}

TEST_F(FileWatchTest, NewAndRewrittenFilesAreOfferedOnce) {
  Write("readme.txt", "help");
  FileWatch watch(dir_);
  Write("report.txt", "first");
  std::filesystem::create_directory(dir_ / "folder");
  EXPECT_EQ(watch.TakeChanged(), std::vector<std::string>{"report.txt"});
  EXPECT_TRUE(watch.TakeChanged().empty());

  // Saved again with the same bytes: a new file all the same, so offered again.
  SaveAtomically("report.txt", "first");
  EXPECT_EQ(watch.TakeChanged(), std::vector<std::string>{"report.txt"});

  // Written in place with other bytes of another length.
  Write("report.txt", "second, longer");
  EXPECT_EQ(watch.TakeChanged(), std::vector<std::string>{"report.txt"});

  // A report saved over the help text is a change of that file too.
  SaveAtomically("readme.txt", "report");
  Write("a.txt", "a");
  EXPECT_EQ(watch.TakeChanged(), (std::vector<std::string>{"a.txt", "readme.txt"}));
}

TEST_F(FileWatchTest, RemovedFilesAreForgottenAndOfferedWhenTheyComeBack) {
  FileWatch watch(dir_);
  Write("report.txt", "one");
  EXPECT_EQ(watch.TakeChanged().size(), 1u);
  std::filesystem::remove(dir_ / "report.txt");
  EXPECT_TRUE(watch.TakeChanged().empty());
  Write("report.txt", "one");
  EXPECT_EQ(watch.TakeChanged(), std::vector<std::string>{"report.txt"});
}

TEST_F(FileWatchTest, FilesInFoldersAreSeenExceptInSkippedOnes) {
  std::filesystem::create_directories(dir_ / "tmp");
  std::filesystem::create_directories(dir_ / "home" / "web_user");
  std::filesystem::create_directories(dir_ / "dev");
  FileWatch watch(dir_, {"dev"});
  Write("tmp/report.txt", "r");
  Write("home/web_user/other.txt", "o");
  Write("dev/null", "");
  std::filesystem::create_directory_symlink(dir_ / "tmp", dir_ / "link");
  EXPECT_EQ(watch.TakeChanged(),
            (std::vector<std::string>{"home/web_user/other.txt", "tmp/report.txt"}));
}

TEST_F(FileWatchTest, AMissingDirectoryOffersNothing) {
  FileWatch watch(dir_ / "not-there");
  EXPECT_TRUE(watch.TakeChanged().empty());
}

}  // namespace
}  // namespace vellumar
