// Runs of the whole program with broken files, unwritable report names and a short heap.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/graphics.h"
#include "reliability/reliability_support.h"
#include "support/temp_dir.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"
#include "ui/screen_save.h"

namespace vellumar::reliability {
namespace {

namespace fs = std::filesystem;

// Every window of the program, the help text and a report saved, then the farewell.
constexpr const char* kTourScript =
    "Enter F1 Esc F2 \"2sin(3x+1)\" Enter F4 F2 \"tour.txt\" Enter F3 F5 wait:1500 Space F10";

std::string RandomBytes(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

bool StatusBarHasInk(const Screen& screen) {
  for (std::int32_t y = kStatusBarRect.top; y <= kStatusBarRect.bottom; ++y) {
    for (std::int32_t x = kStatusBarRect.left; x <= kStatusBarRect.right; ++x) {
      const Colour c = screen.At(x, y);
      if (c == kBlack || c == kMagenta) return true;
    }
  }
  return false;
}

// Files that are not files: a directory, a pipe nobody writes to (opening it for reading waits
// for a writer), and a device that never ends. False where this system has no such thing
// (Windows: no pipes or devices in the file system), and the case is left out.
bool MakeSpecialFile(const std::string& kind, const std::string& name) {
  if (kind == "a directory of that name") {
    fs::create_directory(name);
  } else if (kind == "a pipe of that name") {
#ifdef _WIN32
    return false;
#else
    EXPECT_EQ(::mkfifo(name.c_str(), 0644), 0);
#endif
  } else if (kind == "a link to an endless device") {
#ifdef _WIN32
    return false;
#else
    fs::create_symlink("/dev/zero", name);
#endif
  }
  return true;
}

TEST(FaultRuns, AnUnusableFontLeavesTheTextInvisibleAndTheProgramRunsOn) {
  struct Case {
    const char* name;
    std::optional<std::string> font;  // none: no font file at all
    bool text_visible;
  };
  const std::string good = test_support::ReadFile(test_support::AssetPath("vgarus.fnt"));
  ASSERT_EQ(good.size(), 4096u);
  const std::vector<Case> cases = {
      {"missing", std::nullopt, false},
      {"empty", std::string(), false},
      {"255 bytes", good.substr(0, 255), false},
      {"5121 bytes", good + std::string(1025, '\xFF'), false},
      {"a directory of that name", std::nullopt, false},
      {"a pipe of that name", std::nullopt, false},
      {"a link to an endless device", std::nullopt, false},
      {"4096 random bytes", RandomBytes(7, 4096), true},
      {"the real font", good, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CurrentTempDir dir;
    dir.CopyAsset("readme.txt");
    if (c.font) dir.Write("vgarus.fnt", *c.font);
    if (!MakeSpecialFile(c.name, "vgarus.fnt")) continue;
    const HeadlessResult result = RunSession(kTourScript, /*with_assets=*/false);
    EXPECT_TRUE(EndedWithFarewell(result)) << "exit status " << result.exit_status;
    EXPECT_EQ(StatusBarHasInk(result.screen), c.text_visible);
    EXPECT_TRUE(fs::exists("tour.txt"));
  }
}

TEST(FaultRuns, ABrokenHelpFileGivesAWindowThatEscCloses) {
  struct Case {
    const char* name;
    std::optional<std::string> help;
  };
  std::string no_line_end = RandomBytes(11, 3000);
  std::erase(no_line_end, '\r');
  std::erase(no_line_end, '\x1A');
  const std::vector<Case> cases = {
      {"missing", std::nullopt},
      {"empty", std::string()},
      {"random bytes", RandomBytes(1, 4096)},
      {"more random bytes", RandomBytes(2, 65536)},
      {"one endless line", no_line_end},
      {"only line ends", std::string(5000, '\r')},
      {"a directory of that name", std::nullopt},
      {"a pipe of that name", std::nullopt},
      {"a link to an endless device", std::nullopt},
      {"tildes and long lines",
       std::string(20, '~') + std::string(400, 'W') + "\r\n~" + std::string(300, '\xDB')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CurrentTempDir dir;
    dir.CopyAsset("vgarus.fnt");
    if (c.help) dir.Write("readme.txt", *c.help);
    if (!MakeSpecialFile(c.name, "readme.txt")) continue;
    const HeadlessResult result =
        RunSession("Enter shot:before F1 shot:open Esc shot:closed F1 Esc F10", false);
    EXPECT_TRUE(EndedWithFarewell(result)) << "exit status " << result.exit_status;
    ASSERT_EQ(result.shots.size(), 3u);
    const Screen& before = result.shots[0].screen;
    const Screen& open = result.shots[1].screen;
    const Screen& closed = result.shots[2].screen;

    // The window is up: its blue title bar left of the title and its sunken panel's edges.
    EXPECT_EQ(open.At(80, 120), kBlue);
    EXPECT_EQ(open.At(80, 135), kDarkGrey);
    EXPECT_EQ(open.At(560, 365), kWhite);
    EXPECT_FALSE(SameStatusBar(open, before));

    // Closed again: the screen as it was, but for help lines that ran on past the window.
    const ScreenDiff diff = CompareScreens(before, closed, [&](Point p) {
      const Colour c = closed.At(p.x, p.y);
      return kHelpOverrun.Contains(p) && (c == kBlack || c == kMagenta);
    });
    EXPECT_EQ(diff.count, 0u) << Describe(diff, before, closed);
  }
}

// A run that analyses 2SIN(3X+1) and tries to save the report under `name`.
struct SaveRun {
  HeadlessResult result;
  const Screen& before() const { return result.shots.at(0).screen; }
  const Screen& after_name() const { return result.shots.at(1).screen; }
  const Screen& after() const { return result.shots.at(2).screen; }
};

SaveRun TrySave(const std::string& name) {
  return SaveRun{RunSession("Enter F2 \"2sin(3x+1)\" Enter shot:before F4 F2 \"" + name +
                            "\" Enter shot:after-name Enter shot:after F10")};
}

// Whether the save-failure message stands in its box: every ink pixel of the text, drawn
// where the message box centres it, is black on the screen.
bool ShowsSaveFailure(const Screen& screen) {
  constexpr Cp866String kText{u8"Не могу сохранить файл!"};
  BitmapFont font;
  LoadFont(test_support::AssetPath("vgarus.fnt"), font);
  Screen expected;
  const auto x = 320 - 4 * static_cast<std::int32_t>(kText.view().size());
  DrawText(expected, x, 200, kText, kWhite, font);
  std::size_t ink = 0;
  for (std::int32_t py = 200; py < 200 + font.height; ++py) {
    for (std::int32_t px = x; px < x + 8 * static_cast<std::int32_t>(kText.view().size()); ++px) {
      if (expected.At(px, py) != kWhite) continue;
      ++ink;
      if (screen.At(px, py) != kBlack) return false;
    }
  }
  return ink > 0;
}

std::vector<fs::path> TemporaryFilesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) found.push_back(entry.path());
  }
  return found;
}

TEST(FaultRuns, AReportThatCannotBeWrittenIsReportedAndHarmsNothing) {
  test_support::CurrentTempDir dir;
  const std::string old_report = "an older report that must stay as it is\r\n";

  // A name in a directory that does not exist.
  {
    SCOPED_TRACE("missing directory");
    const SaveRun run = TrySave("no such dir/report.txt");
    EXPECT_TRUE(ShowsSaveFailure(run.after_name()));
    EXPECT_FALSE(fs::exists("no such dir"));
    EXPECT_TRUE(EndedWithFarewell(run.result));
    const ScreenDiff diff = CompareScreens(run.before(), run.after());
    EXPECT_EQ(diff.count, 0u) << Describe(diff, run.before(), run.after());
  }
  // A read-only file of that name.
  {
    SCOPED_TRACE("read-only target");
    dir.Write("kept.txt", old_report);
    fs::permissions("kept.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const SaveRun run = TrySave("kept.txt");
    EXPECT_TRUE(ShowsSaveFailure(run.after_name()));
    EXPECT_EQ(test_support::ReadFile("kept.txt"), old_report);
    EXPECT_TRUE(EndedWithFarewell(run.result));
  }
  // A device that takes nothing: the disk is full.
  {
    SCOPED_TRACE("/dev/full");
    if (fs::exists("/dev/full")) {
      const SaveRun run = TrySave("/dev/full");
      EXPECT_TRUE(ShowsSaveFailure(run.after_name()));
      EXPECT_TRUE(EndedWithFarewell(run.result));
    }
  }
  // A directory in the way.
  {
    SCOPED_TRACE("a directory of that name");
    fs::create_directory("folder");
    const SaveRun run = TrySave("folder");
    EXPECT_TRUE(ShowsSaveFailure(run.after_name()));
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_TRUE(fs::is_empty("folder"));
  }
  EXPECT_EQ(TemporaryFilesIn(dir.path()), std::vector<fs::path>{});

  // The same run with a name that works shows no message, and the next save works too.
  {
    SCOPED_TRACE("a good name after the failures");
    const SaveRun run = TrySave("good.txt");
    EXPECT_FALSE(ShowsSaveFailure(run.after_name()));
    EXPECT_EQ(test_support::ReadFile("good.txt").size(), 398u);
    EXPECT_TRUE(EndedWithFarewell(run.result));
  }
  EXPECT_EQ(TemporaryFilesIn(dir.path()), std::vector<fs::path>{});
}

// The error tune: (hertz, milliseconds) of each note, the pauses left out.
std::vector<std::pair<std::uint32_t, std::uint64_t>> Notes(const HeadlessResult& result) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> notes;
  for (const SoundEvent& sound : result.sounds) notes.emplace_back(sound.hz, sound.duration_ms);
  return notes;
}

TEST(FaultRuns, AHeapSmallerThanOneWindowEndsTheRunAfterTheTune) {
  const std::size_t capture = Graphics::ImageSize(kScreenSaveRect.left, kScreenSaveRect.top,
                                                  kScreenSaveRect.right, kScreenSaveRect.bottom);
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> tune = {
      {262, 500}, {262, 500}, {262, 200}, {262, 500}, {312, 400}, {294, 200},
      {294, 400}, {262, 200}, {262, 400}, {247, 200}, {262, 400}};

  std::vector<std::size_t> limits;
  for (std::size_t limit = 0; limit < capture; limit += 997) limits.push_back(limit);
  limits.push_back(capture - 1);
  for (const std::size_t limit : limits) {
    SCOPED_TRACE("heap of " + std::to_string(limit) + " bytes");
    // The about box cannot get its capture: the handler plays the tune, and its own message
    // box cannot get one either, which ends the run.
    const HeadlessResult result = RunSession(kTourScript, true, limit);
    EXPECT_EQ(result.exit_status, 203);
    EXPECT_EQ(result.failure, FailureNumber::kHeapOverflow);
    EXPECT_EQ(Notes(result), tune);
    if (::testing::Test::HasFailure()) break;  // one limit tells the story
  }

  for (const std::size_t limit : {capture, capture + 1, 2 * capture}) {
    SCOPED_TRACE("heap of " + std::to_string(limit) + " bytes");
    test_support::CurrentTempDir dir;
    const HeadlessResult result = RunSession(kTourScript, true, limit);
    EXPECT_TRUE(EndedWithFarewell(result)) << "exit status " << result.exit_status;
    EXPECT_TRUE(result.sounds.empty());
    EXPECT_EQ(test_support::ReadFile("tour.txt").size(), 398u);
  }
}

}  // namespace
}  // namespace vellumar::reliability
