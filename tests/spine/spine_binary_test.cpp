// The real vellumar binary: its command line, its output streams, exit statuses and files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "spine/spine_support.h"

namespace vellumar::spine {
namespace {

using ::testing::HasSubstr;

// What the system says when a folder is opened as a file.
#ifdef _WIN32
const std::string kFolderRefusal = "Permission denied";
#else
const std::string kFolderRefusal = "Is a directory";
#endif

// All that a run writes to standard output when it is ended by a quit key. Runs that end otherwise
// stop after an earlier line, so their tests spell out the shorter text.
const std::string kFarewellRun = "Loading Engine... Please wait...\nOk\nUntil next time...\n";

// Both streams are compared whole, so a stray warning fails the test too. Alt-X is given without
// the Enter before it and must still produce the same three lines.
TEST(SpineBinary, QuitKeysEndWithTheFarewellOnStandardOutputAndNothingElse) {
  ScratchDir dir;
  for (const char* keys : {"Enter F10", "Enter Ctrl-Q", "Alt-X"}) {
    const ProcessResult run = RunBinary({"--headless", "--keys", keys}, dir);
    EXPECT_EQ(run.status, 0) << keys;
    EXPECT_EQ(run.out, kFarewellRun) << keys;
    EXPECT_EQ(run.err, "") << keys;
  }
}

// Running out of keys counts as a normal end, but the farewell belongs to quitting, so its absence
// tells the two apart.
TEST(SpineBinary, UsedUpScriptsAndTheTimeLimitEndWithStatusZeroAndNoFarewell) {
  ScratchDir dir;
  // Neither a typed q nor Alt-Q is a quit key; the script simply runs out.
  const ProcessResult used_up = RunBinary({"--headless", "--keys", "Enter \"q\" Alt-Q"}, dir);
  EXPECT_EQ(used_up.status, 0);
  EXPECT_EQ(used_up.out, "Loading Engine... Please wait...\nOk\n");
  EXPECT_EQ(used_up.err, "");

  const ProcessResult no_keys = RunBinary({"--headless"}, dir);
  EXPECT_EQ(no_keys.status, 0);
  EXPECT_EQ(no_keys.out, "Loading Engine... Please wait...\nOk\n");

  // A limit of 100 ms cuts the run off before "Ok" is printed, and the F10 in the script brings no
  // farewell.
  const ProcessResult limited =
      RunBinary({"--headless", "--time-limit", "100", "--keys", "F10"}, dir);
  EXPECT_EQ(limited.status, 0);
  EXPECT_EQ(limited.out, "Loading Engine... Please wait...\n");
}

TEST(SpineBinary, KeysComeFromAFileOrStandardInput) {
  ScratchDir dir;
  // The byte order mark, the comment line, the blank line and the comment after F10 must all be
  // passed over, leaving Enter and F10.
  dir.Write("quit.keys", "\xEF\xBB\xBF# leave the about box, then quit\nEnter\n\nF10  # done\n");
  const ProcessResult run = RunBinary({"--headless", "--keys-file", "quit.keys"}, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kFarewellRun);
  EXPECT_EQ(run.err, "");

  dir.Write("stdin.keys", "Enter \"x\" Ctrl-Q");
  // A file name of "-" means standard input, which is fed from the scratch file named in the last
  // argument.
  const ProcessResult piped = RunBinary({"--headless", "--keys-file", "-"}, dir, "stdin.keys");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kFarewellRun);
}

// Status 2 marks a usage error. Standard output must be empty, because a started program would
// already have printed its loading line.
TEST(SpineBinary, BadCommandLinesAndScriptsAreRejectedBeforeTheProgramStarts) {
  ScratchDir dir;
  dir.Write("bad.keys", "Enter\nF2 \"sin(x)\" Enter\nFoo\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Some rows sit on an edge. 4294967296 is 2 to the power 32, one more than 32 unsigned bits can
  // hold. The form --seed=-1 ties the minus sign to the value, so it cannot pass for another
  // option. /dev/zero never ends, so reading it can finish only if the size is bounded.
  const std::vector<Case> cases = {
      {{"--headless", "--bogus"}, "unknown option \"--bogus\""},
      {{"--headless", "stray"}, "unknown option \"stray\""},
      {{"--headless", "--keys"}, "missing value for --keys"},
      {{"--headless", "--screenshot"}, "missing value for --screenshot"},
      {{"--headless", "--seed", "abc"}, "bad number for --seed: \"abc\""},
      {{"--headless", "--seed", "4294967296"}, "bad number for --seed"},
      {{"--headless", "--seed=-1"}, "bad number for --seed: \"-1\""},
      {{"--headless", "--heap-limit", "1k"}, "bad number for --heap-limit"},
      {{"--headless", "--time-limit", ""}, "bad number for --time-limit"},
      {{"--headless", "--headless=yes"}, "--headless takes no value"},
      {{"--headless", "--keys", "F10", "--keys-file", "bad.keys"},
       "--keys and --keys-file cannot be given together"},
      {{"--headless", "--keys-file", "missing.keys"}, "cannot read the key file \"missing.keys\""},
      {{"--headless", "--keys-file", "."}, "cannot read the key file \".\": " + kFolderRefusal},
      {{"--headless", "--keys-file", "/dev/zero"}, "the key file \"/dev/zero\" is larger than"},
      {{"--headless", "--keys", "Enter Bogus"}, "line 1: unknown key name \"Bogus\""},
      {{"--headless", "--keys", "Ctrl-5"}, "\"Ctrl-5\" has no key word"},
      {{"--headless", "--keys", "\"€\""}, "outside code page 866"},
      {{"--headless", "--keys-file", "bad.keys"}, "bad.keys\", line 3: unknown key name \"Foo\""},
  };
  for (const Case& c : cases) {
    const ProcessResult run = RunBinary(c.args, dir);
    const std::string context = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 2) << context;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << context;
    EXPECT_EQ(run.out, "") << context << ": the program started";
  }
}

// The window's options are read before any window, module or display is looked for: a bad one
// is one line and status 2 on any machine.
TEST(SpineBinary, ABadWindowCommandLineIsRefusedBeforeAWindowIsSought) {
  // Here the whole of standard error is compared, with the program's name in front and one newline
  // at the end. The row with --keys shows that script options are unknown without --headless, and
  // --scale=0 lies just below the range of 1 to 16.
  ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--bogus"}, "vellumar: unknown option \"--bogus\" (see vellumar --help)\n"},
      {{"--keys", "F10"}, "vellumar: unknown option \"--keys\" (see vellumar --help)\n"},
      {{"--seed", "x"}, "vellumar: bad number for --seed: \"x\" (see vellumar --help)\n"},
      {{"--record"}, "vellumar: missing value for --record (see vellumar --help)\n"},
      {{"--scale=0"},
       "vellumar: bad value for --scale: \"0\" (integer, fit or a whole number from 1 to 16; "
       "see vellumar --help)\n"},
      {{"--record", "k.keys", "-V"}, "vellumar: -V is given alone (see vellumar --help)\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult run = RunBinary(c.args, dir);
    const std::string context = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 2) << context;
    EXPECT_EQ(run.err, c.err) << context;
    EXPECT_EQ(run.out, "") << context;
  }
  // The last row asked for a recording in this file; its absence shows that the refusal came
  // before the file was created.
  EXPECT_FALSE(std::filesystem::exists(dir / "k.keys"));
}

TEST(SpineBinary, HelpListsEveryOptionAndVersionPrintsTheVersion) {
  ScratchDir dir;
  // Help is asked for with and without --headless, and both texts must list the options of both
  // modes.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"--headless", "--help"}}) {
    const ProcessResult help = RunBinary(args, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* option :
         {"--headless", "--keys SCRIPT", "--keys-file FILE", "--screenshot FILE.png",
          "--sound-log FILE", "--seed N", "--heap-limit BYTES", "--time-limit MS", "--record FILE",
          "--help", "--version"}) {
      EXPECT_THAT(help.out, HasSubstr(option));
    }
  }
  const ProcessResult version = RunBinary({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  // The version is the project's.
  std::ifstream cmake(std::filesystem::path(VELLUMAR_SOURCE_DIR) / "CMakeLists.txt");
  // The extra parentheses round the first iterator make this a variable; without them C++ would
  // read the line as the declaration of a function.
  const std::string project((std::istreambuf_iterator<char>(cmake)),
                            std::istreambuf_iterator<char>());
  std::smatch match;
  // The number found here is used in the next check, so the test cannot go on without it. That
  // check includes the newline, so that 1.2.3 would not pass for 1.2.34.
  ASSERT_TRUE(std::regex_search(project, match,
                                std::regex(R"(project\(vellumar VERSION (\d+\.\d+\.\d+))")));
  // The first line is the version alone, for tools; the licence follows it.
  EXPECT_THAT(version.out, testing::StartsWith("vellumar " + match[1].str() + "\n"));
  EXPECT_THAT(version.out, HasSubstr("GNU GPL version 3 or later"));
}

// -h and -V are the short forms; either one with anything else beside it (bar --headless) is a
// usage error, so that "--version --bogus" does not pass for a good run.
TEST(SpineBinary, HelpAndVersionComeAloneElseTheyAreAUsageError) {
  ScratchDir dir;
  const ProcessResult help = RunBinary({"-h"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The short form is compared with the output of the long one, so the two cannot drift apart.
  EXPECT_EQ(help.out, RunBinary({"--help"}, dir).out);
  for (const char* part : {"speaks Russian", "--scale integer|fit|N", "F1 help", "F5 demo",
                           "F10, Ctrl-Q or Alt-X quit", "F11 or Alt+Enter", "F12", "vgarus.fnt",
                           "readme.txt", "../share/vellumar", "Exit status", "-V, --version"}) {
    EXPECT_THAT(help.out, HasSubstr(part));
  }
  const ProcessResult version = RunBinary({"-V"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, RunBinary({"--version"}, dir).out);
  EXPECT_THAT(version.out, testing::StartsWith("vellumar "));

  // The flag is the one the message must name, spelled as it was typed. With -h and -V together
  // the first is blamed, and a flag is found after other options too, as in "--scale fit -V".
  const struct {
    std::vector<std::string> args;
    const char* flag;
  } mixed[] = {
      {{"--version", "--bogus"}, "--version"},
      {{"--help", "--seed", "1"}, "--help"},
      {{"-h", "-V"}, "-h"},
      {{"--scale", "fit", "-V"}, "-V"},
      {{"--headless", "--keys", "F10", "--version"}, "--version"},
      {{"--headless", "-h", "--screenshot", "x.png"}, "-h"},
  };
  for (const auto& c : mixed) {
    const ProcessResult run = RunBinary(c.args, dir);
    const std::string context = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 2) << context;
    EXPECT_EQ(run.out, "") << context;
    EXPECT_THAT(run.err, HasSubstr(std::string(c.flag) + " is given alone")) << context;
  }
  // The last row asked for this screenshot, and a refused command line must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

// The same keys and seed are run twice, once by the binary and once in this process, and the files
// of the first are compared with the screens of the second. A different seed on either side could
// make the pictures differ for no fault of the PNG writer.
TEST(SpineBinary, ScreenshotsArePaletteIndexedWithTheSixteenStandardColours) {
  ScratchDir dir;
  const std::string keys = "Enter F2 \"2sin(3x+1)\" Enter shot:graph.png F1 F10";
  const ProcessResult run =
      RunBinary({"--headless", "--seed", "5", "--keys", keys, "--screenshot", "final.png"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;

  HeadlessOptions options = SessionOptions(keys);
  options.platform.seed = 5;
  const HeadlessResult same = RunHeadlessSession(options);
  // The script has one shot word, and shots[0] is read below, so any other count ends the test
  // here.
  ASSERT_EQ(same.shots.size(), 1u);

  // The order matters, because a pixel's index is its colour number. Entry 6 is brown, with green
  // at 0x55 where the pattern of its neighbours would give 0xAA.
  const std::array<test_support::PaletteEntry, 16> standard = {{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  struct Expected {
    const char* file;
    const Screen* screen;
  };
  // graph.png is written by the shot word in the middle of the script, final.png by --screenshot
  // when the session ends, so each has its own screen to match.
  for (const Expected& e :
       {Expected{"graph.png", &same.shots[0].screen}, Expected{"final.png", &same.screen}}) {
    const auto png = ReadIndexedPng(dir / e.file);
    ASSERT_TRUE(png) << e.file << " is missing or not palette-indexed";
    EXPECT_EQ(png->width, 640u);
    EXPECT_EQ(png->height, 480u);
    // This must stop the test on failure, since the loop below reads sixteen entries of the
    // palette.
    ASSERT_EQ(png->palette.size(), 16u) << e.file;
    for (std::size_t i = 0; i < standard.size(); ++i) {
      EXPECT_EQ(png->palette[i].red, standard[i].red) << e.file << " entry " << i;
      EXPECT_EQ(png->palette[i].green, standard[i].green) << e.file << " entry " << i;
      EXPECT_EQ(png->palette[i].blue, standard[i].blue) << e.file << " entry " << i;
    }
    const auto& pixels = e.screen->pixels();
    // Given both ends of both ranges, std::equal also fails when the lengths differ, so a picture
    // cut short does not pass.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), png->indices.begin(), png->indices.end()))
        << e.file << " differs from the screen of the same session in process";
  }
  // F1 is pressed between the two shots. If the screens were equal, the comparisons above could
  // not tell one file from the other.
  EXPECT_FALSE(SameScreen(same.shots[0].screen, same.screen)) << "the help window is missing";
}

// With no heap allowed the session ends in a runtime error, whose number becomes the exit status.
// The two lines on standard output show that it happened after the start, and no farewell follows.
TEST(SpineBinary, ASecondFailureEndsWithItsNumberAndReportAndTheSoundLogHasEveryTone) {
  ScratchDir dir;
  const ProcessResult run = RunBinary(
      {"--headless", "--heap-limit", "0", "--sound-log", "tones.log", "--keys", "Enter"}, dir);
  EXPECT_EQ(run.status, 203);
  EXPECT_EQ(run.err, "Runtime error 203: heap overflow\n");
  EXPECT_EQ(run.out, "Loading Engine... Please wait...\nOk\n");

  HeadlessOptions options = SessionOptions("Enter");
  options.platform.heap_limit = 0;
  const HeadlessResult same = RunHeadlessSession(options);
  // Two empty lists would agree as well, so there has to be at least one tone for the comparison
  // to mean anything.
  ASSERT_FALSE(same.sounds.empty());
  std::ostringstream expected;
  for (const SoundEvent& tone : same.sounds) {
    // One line a tone, in the order start, frequency, length, with single spaces between.
    expected << tone.start_ms << ' ' << tone.hz << ' ' << tone.duration_ms << '\n';
  }
  const std::string log = dir.Read("tones.log");
  EXPECT_EQ(log, expected.str());
  EXPECT_TRUE(std::regex_match(log, std::regex(R"((\d+ \d+ \d+\n)+)"))) << log;
  // The first tone is pinned to fixed numbers: it starts at 400 ms and sounds at 262 Hz for 500
  // ms. The comparison with the session in this process would miss a change that moved both alike.
  EXPECT_TRUE(log.starts_with("400 262 500\n")) << log;
}

// The log is created even when nothing sounds, so a reader can tell a silent run from one that
// kept no log.
TEST(SpineBinary, AQuietRunWritesAnEmptySoundLog) {
  ScratchDir dir;
  const ProcessResult run =
      RunBinary({"--headless", "--sound-log", "tones.log", "--keys", "Enter F10"}, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "tones.log"));
  EXPECT_EQ(dir.Read("tones.log"), "");
}

// Status 1 sets a failed output apart from the 2 of a bad command line. The folder in these paths
// does not exist, so opening the file fails.
TEST(SpineBinary, AnOutputThatCannotBeWrittenIsNotAGoodRun) {
  ScratchDir dir;
  const ProcessResult shot = RunBinary(
      {"--headless", "--keys", "Enter F10", "--screenshot", "no/such/dir/final.png"}, dir);
  EXPECT_EQ(shot.status, 1);
  EXPECT_THAT(shot.err, HasSubstr("cannot write the screenshot \"no/such/dir/final.png\""));
  // The session itself runs to its farewell; the failure shows in the status and on standard
  // error.
  EXPECT_EQ(shot.out, kFarewellRun);

  // A shot inside the script fails with a message of its own, and the quit key after it does not
  // turn the status back to 0.
  const ProcessResult scripted =
      RunBinary({"--headless", "--keys", "shot:no/such/dir/a.png Enter F10"}, dir);
  EXPECT_EQ(scripted.status, 1);
  EXPECT_THAT(scripted.err, HasSubstr("cannot write the screen shot \"no/such/dir/a.png\""));

  const ProcessResult log =
      RunBinary({"--headless", "--keys", "Enter F10", "--sound-log", "no/such/dir/tones.log"}, dir);
  EXPECT_EQ(log.status, 1);
  EXPECT_THAT(log.err, HasSubstr("cannot write the sound log"));
}

}  // namespace
}  // namespace vellumar::spine
