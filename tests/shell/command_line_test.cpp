// The one reader of the command line: what each run takes, and the message of each refusal.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace vellumar {
namespace {

// Parses args the way a real start would, with the program name in front as argv[0]. The list is
// taken by value because it is changed here and because the parser gets plain pointers into its
// strings, which must live until the call returns. A refusal leaves as a thrown CommandLineError,
// which the tests catch.
CommandLine Read(std::vector<std::string> args) {
  // This comes before any pointer is taken: inserting at the front moves the strings, and pointers
  // gathered earlier would dangle.
  args.insert(args.begin(), "vellumar");
  std::vector<char*> argv;
  // The loop variable is a non-const reference, so data() gives a writable char* into args itself.
  // An empty argument becomes a pointer to a terminator, not a null pointer, so the parser sees ""
  // as an argument of its own.
  for (std::string& arg : args) argv.push_back(arg.data());
  return ReadCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Puts each argument in single quotes for failure messages, so that an empty one or one with a
// leading blank shows: {"--time-limit", " 5"} becomes '--time-limit' ' 5'.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  // The quotes make every piece non-empty, so text is empty only before the first argument, and
  // just one blank goes between two arguments even when one of them is empty.
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + ("'" + arg + "'");
  return text;
}

// Spells out a line for failure messages only; the verdict itself comes from operator==. A field
// added to CommandLine belongs here too, or a mismatch in it would print two identical
// descriptions.
std::string Describe(const CommandLine& line) {
  // An option not given prints as none without quotes, and one given an empty value prints as "",
  // which keeps {"--keys="} apart from no --keys at all.
  const auto text = [](const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : std::string("none");
  };
  // Generic because the optional values differ in type. The speech choice goes through it as well
  // and so shows three states: none, 1 or 0.
  const auto number = [](const auto& value) {
    return value ? std::to_string(*value) : std::string("none");
  };
  // The run and the scale kind are printed as the numbers of their enumerators, so a message has
  // to be read beside the enums' declarations.
  return "run " + std::to_string(static_cast<int>(line.run)) + ", seed " + number(line.seed) +
         ", keys " + text(line.keys) + ", keys file " + text(line.keys_file) + ", screenshot " +
         text(line.screenshot) + ", sound log " + text(line.sound_log) + ", heap limit " +
         number(line.heap_limit) + ", time limit " + std::to_string(line.time_limit_ms) +
         ", scale " + std::to_string(static_cast<int>(line.scale.kind)) + "/" +
         std::to_string(line.scale.factor) + ", record " + text(line.record_path) + ", mute " +
         std::to_string(line.mute) + ", speech " + number(line.speech);
}

// The line expected when an option only picks the run: every other field keeps its default.
CommandLine LineOf(RunKind run) {
  CommandLine line;
  line.run = run;
  return line;
}

// Each expected line starts from the defaults and changes only the fields its options should set.
// The whole object is compared, so a case also fails when the parser touches a field nobody asked
// about.
TEST(CommandLine, EachRunTakesItsOwnOptions) {
  const auto headless = [](auto&& fill) {
    CommandLine line = LineOf(RunKind::kHeadless);
    fill(line);
    return line;
  };
  // Sets no run, so these cases, like the empty command line, also hold that a default CommandLine
  // is the window's run.
  const auto window = [](auto&& fill) {
    CommandLine line;
    fill(line);
    return line;
  };
  const struct {
    std::vector<std::string> args;
    CommandLine line;
  } cases[] = {
      {{}, CommandLine{}},
      {{"--help"}, LineOf(RunKind::kHelp)},
      {{"-h"}, LineOf(RunKind::kHelp)},
      {{"--version"}, LineOf(RunKind::kVersion)},
      {{"-V"}, LineOf(RunKind::kVersion)},
      // Beside --headless, on either side of it.
      {{"--headless", "--help"}, LineOf(RunKind::kHelp)},
      {{"-h", "--headless"}, LineOf(RunKind::kHelp)},
      {{"--headless", "-V"}, LineOf(RunKind::kVersion)},
      {{"--headless"}, LineOf(RunKind::kHeadless)},
      {{"--headless", "--headless"}, LineOf(RunKind::kHeadless)},
      {{"--keys", "F10", "--headless", "--screenshot", "end.png", "--sound-log=tones.log", "--seed",
        "4294967295", "--heap-limit", "0", "--time-limit=100"},
       headless([](CommandLine& l) {
         l.keys = "F10";
         l.screenshot = "end.png";
         l.sound_log = "tones.log";
         // The greatest 32-bit number, 2^32 - 1, is still a seed; the refusal test has the next
         // one, 4294967296.
         l.seed = 4294967295u;
         // A limit of 0 is a value that was given, not the same as no limit: the field then holds
         // 0 rather than being empty.
         l.heap_limit = 0;
         l.time_limit_ms = 100;
       })},
      {{"--headless", "--keys-file", "-", "--heap-limit", "18446744073709551615", "--time-limit",
        "18446744073709551615"},
       headless([](CommandLine& l) {
         // The dash is stored as it came; whatever meaning it has is not settled while the command
         // line is read.
         l.keys_file = "-";
         // The digits in the arguments are 2^64 - 1, so this equals them only where std::size_t
         // has 64 bits.
         l.heap_limit = std::numeric_limits<std::size_t>::max();
         l.time_limit_ms = std::numeric_limits<std::uint64_t>::max();
       })},
      // A value is taken as it is, even an empty one or one that looks like an option; the
      // last of an option given twice counts.
      {{"--headless", "--keys", "--headless"},
       headless([](CommandLine& l) { l.keys = "--headless"; })},
      {{"--headless", "--keys="}, headless([](CommandLine& l) { l.keys = ""; })},
      {{"--headless", "--seed", "1", "--seed", "007"},
       headless([](CommandLine& l) { l.seed = 7; })},
      {{"--seed=7", "--record", "keys.txt", "--scale", "fit"}, window([](CommandLine& l) {
         l.seed = 7;
         l.record_path = "keys.txt";
         // The factor takes part in the comparison, so it must be 0 for the kinds that have none.
         l.scale = {ScaleKind::kFit, 0};
       })},
      {{"--scale=integer"}, window([](CommandLine& l) {
         l.scale = {ScaleKind::kInteger, 0};
       })},
      {{"--scale", "1", "--scale", "16"}, window([](CommandLine& l) {
         // 1 and 16 are the ends of the allowed range. Both must be accepted, though only the
         // second is kept.
         l.scale = {ScaleKind::kFixed, 16};
       })},
      {{"--record", "--seed"}, window([](CommandLine& l) { l.record_path = "--seed"; })},
      {{"--mute"}, window([](CommandLine& l) { l.mute = true; })},
      {{"--speech"}, window([](CommandLine& l) { l.speech = true; })},
      {{"--no-speech"}, window([](CommandLine& l) { l.speech = false; })},
      // The last of the two counts, as for any option given twice.
      {{"--speech", "--no-speech"}, window([](CommandLine& l) { l.speech = false; })},
      {{"--no-speech", "--mute", "--speech"}, window([](CommandLine& l) {
         // Muting and speech are separate fields: --mute between the two speech options neither
         // undoes nor changes the choice.
         l.speech = true;
         l.mute = true;
       })},
      {{"--headless", "--mute", "--keys", "F10"}, headless([](CommandLine& l) {
         l.mute = true;
         l.keys = "F10";
       })},
  };
  for (const auto& c : cases) {
    // The try stands inside the loop, so a case refused by mistake is reported and the remaining
    // ones still run.
    try {
      const CommandLine line = Read(c.args);
      // Compared with == inside EXPECT_TRUE so that the message can show both lines through
      // Describe.
      EXPECT_TRUE(line == c.line) << Joined(c.args) << "\n  read:   " << Describe(line)
                                  << "\n  wanted: " << Describe(c.line);
    } catch (const CommandLineError& error) {
      ADD_FAILURE() << Joined(c.args) << ": " << error.what();
    }
  }
}

// Messages are compared whole, so wording, quotes and the closing hint are all fixed here. Cases
// with two faults fix which is reported first: {"--record", "-V"} complains of -V, while
// {"--seed", "--headless"} takes --headless as the seed's value and calls it a bad number.
TEST(CommandLine, ARefusalSaysWhyAndWhereToLook) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // The window's command line.
      {{"--bogus"}, "unknown option \"--bogus\" (see vellumar --help)"},
      {{"keys.txt"}, "unknown option \"keys.txt\" (see vellumar --help)"},
      {{"--keys", "F10"}, "unknown option \"--keys\" (see vellumar --help)"},
      {{"--time-limit=5"}, "unknown option \"--time-limit=5\" (see vellumar --help)"},
      {{"--headless=yes"}, "unknown option \"--headless=yes\" (see vellumar --help)"},
      {{"--mute=yes"}, "--mute takes no value (see vellumar --help)"},
      {{"--speech=no"}, "--speech takes no value (see vellumar --help)"},
      {{"--no-speech=yes"}, "--no-speech takes no value (see vellumar --help)"},
      {{"--seed"}, "missing value for --seed (see vellumar --help)"},
      {{"--seed", "-1"}, "bad number for --seed: \"-1\" (see vellumar --help)"},
      {{"--seed", "4294967296"}, "bad number for --seed: \"4294967296\" (see vellumar --help)"},
      {{"--seed", "12x"}, "bad number for --seed: \"12x\" (see vellumar --help)"},
      {{"--seed="}, "bad number for --seed: \"\" (see vellumar --help)"},
      {{"--record"}, "missing value for --record (see vellumar --help)"},
      {{"--record="}, "missing value for --record (see vellumar --help)"},
      {{"--scale"}, "missing value for --scale (see vellumar --help)"},
      {{"--scale", "0"},
       "bad value for --scale: \"0\" (integer, fit or a whole number from 1 to 16; see vellumar "
       "--help)"},
      {{"--scale=big"},
       "bad value for --scale: \"big\" (integer, fit or a whole number from 1 to 16; see "
       "vellumar --help)"},
      {{"--version", "--bogus"}, "--version is given alone (see vellumar --help)"},
      // Help and version beside anything are refused before any other fault is looked for.
      {{"--bogus", "-h"}, "-h is given alone (see vellumar --help)"},
      {{"--record", "-V"}, "-V is given alone (see vellumar --help)"},
      {{"--scale", "fit", "--help"}, "--help is given alone (see vellumar --help)"},
      {{"--help=me"}, "--help=me is given alone (see vellumar --help)"},
      // The headless run's.
      {{"--headless", "--bogus"}, "unknown option \"--bogus\" (see vellumar --help)"},
      {{"--headless", "stray"}, "unknown option \"stray\" (see vellumar --help)"},
      {{"--headless", "--scale", "fit"}, "unknown option \"--scale\" (see vellumar --help)"},
      {{"--record", "k.keys", "--headless"}, "unknown option \"--record\" (see vellumar --help)"},
      // The headless run speaks through its text log, never aloud.
      {{"--headless", "--speech"}, "unknown option \"--speech\" (see vellumar --help)"},
      {{"--no-speech", "--headless"}, "unknown option \"--no-speech\" (see vellumar --help)"},
      {{"--headless", "--keys"}, "missing value for --keys (see vellumar --help)"},
      {{"--headless", "--sound-log"}, "missing value for --sound-log (see vellumar --help)"},
      {{"--seed", "--headless"}, "bad number for --seed: \"--headless\" (see vellumar --help)"},
      {{"--headless", "--heap-limit", "1k"},
       "bad number for --heap-limit: \"1k\" (see vellumar --help)"},
      {{"--headless", "--heap-limit", "18446744073709551616"},
       "bad number for --heap-limit: \"18446744073709551616\" (see vellumar --help)"},
      {{"--headless", "--time-limit", ""},
       "bad number for --time-limit: \"\" (see vellumar --help)"},
      {{"--headless", "--time-limit", " 5"},
       "bad number for --time-limit: \" 5\" (see vellumar --help)"},
      {{"--headless", "--headless=yes"}, "--headless takes no value (see vellumar --help)"},
      {{"--headless", "--help=me"}, "--help takes no value (see vellumar --help)"},
      {{"--headless", "--keys", "F10", "--keys-file", "k.keys"},
       "--keys and --keys-file cannot be given together (see vellumar --help)"},
      {{"--headless", "--keys", "F10", "--version"},
       "--version is given alone (see vellumar --help)"},
      {{"--headless", "-h", "--screenshot", "x.png"}, "-h is given alone (see vellumar --help)"},
      {{"--headless", "--help", "--help"}, "--help is given alone (see vellumar --help)"},
      {{"--headless", "-V", "-h"}, "-V is given alone (see vellumar --help)"},
      // There the options are read in turn first.
      {{"--headless", "--bogus", "--help"}, "unknown option \"--bogus\" (see vellumar --help)"},
  };
  for (const auto& c : cases) {
    try {
      const CommandLine line = Read(c.args);
      // Reached only when nothing was thrown; the description shows what the parser made of the
      // arguments.
      ADD_FAILURE() << Joined(c.args) << " was taken: " << Describe(line);
    } catch (const CommandLineError& error) {
      EXPECT_EQ(error.what(), c.message) << Joined(c.args);
    }
  }
}

// The reason inside the message is the system's own text for a missing file, so the expected
// string relies on a platform that words it this way.
TEST(CommandLine, AKeyFileThatCannotBeReadIsRefusedWithItsReason) {
  // The directory is missing as well as the file, so a stray keys.txt in the temporary directory
  // cannot make the read succeed.
  const std::filesystem::path missing =
      std::filesystem::temp_directory_path() / "vellumar-no-such-dir" / "keys.txt";
  try {
    (void)ReadKeysFile(missing.string());
    FAIL() << "a missing key file was read";
  } catch (const CommandLineError& error) {
    // The path is joined in through string(), because streaming a path would add quotes and
    // escapes of its own.
    EXPECT_EQ(error.what(), "cannot read the key file \"" + missing.string() +
                                "\": No such file or directory (see vellumar --help)");
  }
}

}  // namespace
}  // namespace vellumar
