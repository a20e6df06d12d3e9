// The settings file: its lines, its place, and the command line over it.
#include "shell/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// Checks how settings text turns into a CommandLine, how program arguments are laid over it, and
// where the settings file is looked for. ReadSettingsText gives the first layer, and ReadOver
// passes it as the defaults to ReadCommandLine together with an argv that starts with a program
// name. The arguments are taken by value because argv needs writable strings, and the name goes in
// before the pointers are gathered, since an insertion could move the strings. The fixture near
// the end runs LoadSettings on a real file in a folder of its own, found through XDG_CONFIG_HOME.
CommandLine ReadOver(const CommandLine& defaults, std::vector<std::string> args) {
  args.insert(args.begin(), "vellumar");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ReadCommandLine(static_cast<int>(argv.size()), argv.data(), defaults);
}

// One text mixes a byte order mark, both kinds of line end, a blank line and uneven spaces, so
// that none of them may leak into a name or a value: "  scale   =  fit \r\n" must give exactly
// "fit".
TEST(SettingsText, ReadsEveryNameAndSkipsCommentsAndBlankLines) {
  const CommandLine read = ReadSettingsText(
      "\xEF\xBB\xBF# at the projector\r\n"
      "\n"
      "  scale   =  fit \r\n"
      "fullscreen = yes\n"
      "report-encoding = UTF-8\n"
      "mute=yes\n"
      "speech = yes\n"
      "screenshot-folder = /srv/lessons/shots # kept whole\n",
      "test");
  EXPECT_EQ(read.scale, *ParseScaleMode("fit"));
  EXPECT_TRUE(read.fullscreen);
  EXPECT_EQ(read.report_encoding, ReportEncoding::kUtf8);
  EXPECT_TRUE(read.mute);
  // An optional compared with true fails when it is empty as well as when it holds false.
  EXPECT_EQ(read.speech, true);
  // A # after a value belongs to the value, unlike the one that opens the first line, so a folder
  // name may contain it.
  EXPECT_EQ(read.screenshot_folder, "/srv/lessons/shots # kept whole");
  // A later line wins over an earlier one, and "no" turns a setting off.
  const CommandLine later = ReadSettingsText("fullscreen = yes\nfullscreen = no\nscale = 3\n", "t");
  EXPECT_FALSE(later.fullscreen);
  EXPECT_EQ(later.scale, *ParseScaleMode("3"));
  EXPECT_EQ(ReadSettingsText("", "t"), CommandLine{});
}

TEST(SettingsText, NamesTheLineThatCannotBeUsed) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"scale = fit\nscale = huge\n", "f, line 2: bad value for scale: \"huge\""},
      {"fullscreen = 1\n", "f, line 1: bad value for fullscreen: \"1\" (yes or no)"},
      {"mute = sometimes\n", "f, line 1: bad value for mute"},
      {"speech = on\n", "f, line 1: bad value for speech: \"on\" (yes or no)"},
      {"speech =\n", "f, line 1: bad value for speech: \"\" (yes or no)"},
      {"report-encoding = koi8-r\n", "f, line 1: bad value for report-encoding: \"koi8-r\""},
      {"# fine\n\ncolour = red\n", "f, line 3: unknown setting \"colour\""},
      {"--scale = fit\n", "f, line 1: unknown setting \"--scale\""},
      {"fullscreen\n", "f, line 1: not a \"name = value\" line"},
      {"screenshot-folder =\n", "f, line 1: missing value for screenshot-folder"},
  };
  for (const auto& c : cases) {
    try {
      static_cast<void>(ReadSettingsText(c.text, "f"));
      // Reached when nothing was thrown; it records a failure without leaving the loop, so the
      // remaining texts are still tried.
      ADD_FAILURE() << c.text << " was taken";
    } catch (const CommandLineError& error) {
      // The start of the message is compared, so a row may stop early, as the one for mute does
      // before the value.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

TEST(SettingsText, TheCommandLineWinsOverTheFile) {
  const CommandLine settings = ReadSettingsText(
      "scale = fit\nreport-encoding = utf-8\nscreenshot-folder = /tmp/a\nfullscreen = yes\n", "t");
  const CommandLine line = ReadOver(
      settings, {"--scale", "2", "--report-encoding=cp866", "--screenshot-folder", "/tmp/b"});
  EXPECT_EQ(line.scale, *ParseScaleMode("2"));
  EXPECT_EQ(line.report_encoding, ReportEncoding::kCp866);
  EXPECT_EQ(line.screenshot_folder, "/tmp/b");
  EXPECT_TRUE(line.fullscreen);  // what the line does not name stays the file's
  const CommandLine plain = ReadOver(CommandLine{}, {"--fullscreen"});
  EXPECT_TRUE(plain.fullscreen);
  // With no arguments argv holds just the program name, and the defaults come through.
  EXPECT_EQ(ReadOver(settings, {}).scale, *ParseScaleMode("fit"));
  EXPECT_THROW(ReadOver({}, {"--report-encoding", "latin1"}), CommandLineError);
  // On the command line fullscreen is a bare flag; the "= yes" form belongs to the file.
  EXPECT_THROW(ReadOver({}, {"--fullscreen=yes"}), CommandLineError);
  // These two exclude each other, while the next check shows that --headless goes together with
  // --report-encoding.
  EXPECT_THROW(ReadOver({}, {"--headless", "--fullscreen"}), CommandLineError);
  EXPECT_EQ(ReadOver({}, {"--headless", "--report-encoding", "utf-8"}).report_encoding,
            ReportEncoding::kUtf8);
}

// Speech has three states: said on, said off, or left to the desktop's screen reader (none).
TEST(SettingsText, SpeechFromTheFileGivesWayToTheCommandLine) {
  // The last two rows fix the finer points: --mute leaves a spoken "off" alone, and of two
  // opposite flags the later one wins.
  const struct {
    const char* file;
    std::vector<std::string> args;
    std::optional<bool> speech;
  } cases[] = {
      {"", {}, std::nullopt},
      {"speech = yes\n", {}, true},
      {"speech = no\n", {}, false},
      {"speech = no\nspeech = yes\n", {}, true},
      {"", {"--speech"}, true},
      {"", {"--no-speech"}, false},
      {"speech = yes\n", {"--no-speech"}, false},
      {"speech = no\n", {"--speech"}, true},
      {"speech = yes\n", {"--speech"}, true},
      {"speech = no\n", {"--no-speech", "--mute"}, false},
      {"speech = yes\n", {"--no-speech", "--speech"}, true},
  };
  for (const auto& c : cases) {
    const CommandLine line = ReadOver(ReadSettingsText(c.file, "t"), c.args);
    // Both sides are optionals, so "left to the desktop" is not taken for "off".
    EXPECT_EQ(line.speech, c.speech) << c.file << " with " << c.args.size() << " arguments";
  }
}

// Both variables come in as arguments, so the environment need not be touched; with neither of
// them usable there is no path at all.
TEST(SettingsPath, ConfigHomeThenHome) {
  EXPECT_EQ(SettingsFilePath("/cfg", "/home/u"), fs::path("/cfg/vellumar/vellumar.conf"));
  EXPECT_EQ(SettingsFilePath(nullptr, "/home/u"),
            fs::path("/home/u/.config/vellumar/vellumar.conf"));
  // A relative config home is passed over as if it were unset, so the file's place does not depend
  // on the current folder.
  EXPECT_EQ(SettingsFilePath("relative", "/home/u"),
            fs::path("/home/u/.config/vellumar/vellumar.conf"));
  EXPECT_EQ(SettingsFilePath(nullptr, ""), std::nullopt);
}

// The last two rows must come back unchanged: one names no place, the other has the first path
// without the "otherwise ~/.config" part that goes with it.
TEST(SettingsPlace, TheUsageTextNamesTheSystemsPlaceInEitherLanguage) {
  constexpr const char* kPlace = "%APPDATA%\\vellumar\\vellumar.conf";
  const struct {
    std::string usage;
    std::string told;
  } cases[] = {
      {UsageText(), ""},
      {"Настройки: окно читает $XDG_CONFIG_HOME/vellumar/vellumar.conf (иначе\n"
       "~/.config/vellumar/vellumar.conf), строки «имя = значение»:\n",
       "Настройки: окно читает %APPDATA%\\vellumar\\vellumar.conf,\nстроки «имя = значение»:\n"},
      {"no settings named here\n", "no settings named here\n"},
      {"only $XDG_CONFIG_HOME/vellumar/vellumar.conf\n",
       "only $XDG_CONFIG_HOME/vellumar/vellumar.conf\n"},
  };
  for (const auto& c : cases) {
    const std::string told = WithSettingsPlace(c.usage, kPlace);
    // An empty expected text marks the row with the real usage text, which is checked by its
    // properties, not word for word.
    if (c.told.empty()) {
      // The real usage text: the place is told once, the Linux folders are gone, the lines
      // stay no longer than before.
      EXPECT_NE(told.find(std::string("reads ") + kPlace + ",\n"), std::string::npos) << told;
      EXPECT_EQ(told.find("XDG_CONFIG_HOME"), std::string::npos);
      EXPECT_EQ(told.find("~/.config"), std::string::npos);
      std::size_t longest = 0;
      for (std::size_t from = 0, end; from < told.size(); from = end + 1) {
        end = told.find('\n', from);
        // The last line may lack a newline. Without this, end + 1 would wrap round to 0 and the
        // loop would start again. For "ab\nc" the lengths are 2, then 4 - 3 = 1. They are bytes,
        // not characters.
        if (end == std::string::npos) end = told.size();
        longest = std::max(longest, end - from);
      }
      EXPECT_LE(longest, 100u);
    } else {
      EXPECT_EQ(told, c.told);
    }
  }
}

// Gives a test an empty config home of its own. The process id in the folder's name keeps test
// programs running at the same time apart.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "XDG_CONFIG_HOME is where POSIX systems keep settings; Windows keeps them "
                    "elsewhere";
#endif
    dir_ = fs::temp_directory_path() / ("vellumar-settings-" + std::to_string(::getpid()));
    // A process id can come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "vellumar");
    // The optional puts off setting the variable until dir_ is known, and lets TearDown end it
    // before the folder is removed.
    config_home_.emplace("XDG_CONFIG_HOME", dir_.string());
  }
  void TearDown() override {
    config_home_.reset();
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    fs::remove_all(dir_, ignored);
  }
  void Write(const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before LoadSettings opens it. Each call replaces the earlier contents.
    std::ofstream(dir_ / "vellumar" / "vellumar.conf", std::ios::binary) << text;
  }
  fs::path dir_;
  std::optional<test_support::ScopedVariable> config_home_;
};

TEST_F(SettingsFile, AGoodFileIsReadAndABrokenOneGivesOneLineAndTheDefaults) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings(), CommandLine{});  // no file: the defaults, silently
  Write("fullscreen = yes\nreport-encoding = utf-8\n");
  const CommandLine good = LoadSettings();
  // One capture covers both loads above, the missing file and the good one. It has to end here, as
  // gtest allows one capture of a stream at a time.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(good.fullscreen);
  EXPECT_EQ(good.report_encoding, ReportEncoding::kUtf8);

  // The first line is good by itself; were it kept, the comparison with the defaults below would
  // fail.
  Write("fullscreen = yes\nscale = enormous\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings(), CommandLine{});  // nothing of a broken file is half taken
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("vellumar.conf"), std::string::npos) << said;
  EXPECT_NE(said.find("line 2"), std::string::npos) << said;

  fs::remove(dir_ / "vellumar" / "vellumar.conf");
  // A folder in the file's place exists but cannot be read as text. That must be reported, unlike
  // a missing file, and still gives the defaults.
  fs::create_directory(dir_ / "vellumar" / "vellumar.conf");
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings(), CommandLine{});
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(ScreenshotFolder, AskedForElseTerminalOrPictures) {
  CommandLine line;
  EXPECT_EQ(ScreenshotFolder(line, false), fs::path("."));
  // The pictures folder differs from machine to machine, so the check is just that it is not the
  // current one.
  EXPECT_NE(ScreenshotFolder(line, true), fs::path("."));
  line.screenshot_folder = "/srv/shots";
  EXPECT_EQ(ScreenshotFolder(line, false), fs::path("/srv/shots"));
  line.screenshot_folder = "~/shots";
  const char* home = std::getenv("HOME");
  // The expected path is built from HOME, so without it there is nothing to compare.
  if (home != nullptr && *home != '\0') {
    EXPECT_EQ(ScreenshotFolder(line, true), fs::path(home) / "shots");
  }
}

}  // namespace
}  // namespace vellumar
