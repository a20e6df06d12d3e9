// The command line: options read, key files read, usage and version texts, messages.
#include "shell/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/utf8_path.h"
#include "shell/build_info.h"
#include "shell/message_text.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

// Turns the arguments into one CommandLine value, or into a thrown CommandLineError whose text is
// ready to show. ReadCommandLine settles the runs that stand alone first, then learns whether the
// run is headless, since FindOption accepts an option only for the run it belongs to; options with
// a value go on to SetValue, which checks and stores them. RefuseCommandLine turns the exception
// into a message and an exit status. ReadKeysFile fails with the same exception type, so a bad key
// file can be reported in the same way. No state is kept between calls: the result is built in a
// local copy and returned.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// 64 * 2^20 = 67108864 bytes. ReadKeysFile still accepts a file of exactly this size, and its
// message shifts the limit back by 20 bits to print 64, so a limit that is not a whole number of
// MiB would be shown rounded down.
constexpr std::size_t kMaxKeyFileBytes = std::size_t{64} << 20;
// Only builds the exception; the caller has to write "throw" before it. The hint is added here, so
// messages passed in must not carry it themselves.
CommandLineError Refusal(const std::string& message) {
  return CommandLineError(message + Tr(" (see vellumar --help)"));
}

// One name per meaning, not per spelling: "-h" and "--help" share kHelp, so the code after the
// lookup need not know which of them was typed.
enum class OptionName {
  kHeadless,
  kHelp,
  kVersion,
  kKeys,
  kKeysFile,
  kScreenshot,
  kSoundLog,
  kTextLog,
  kSeed,
  kHeapLimit,
  kTimeLimit,
  kScale,
  kRecord,
  kMute,
  kSpeech,
  kNoSpeech,
  kFullscreen,
  kScreenshotFolder,
  kReportEncoding,
};

// Which runs take an option.
enum class Runs { kHeadless, kWindow, kBoth };

// The spelling is compared whole, dashes included. takes_value decides whether ReadCommandLine
// consumes a value and calls SetValue, or handles the option as a flag itself.
struct Option {
  std::string_view spelling;
  OptionName name;
  bool takes_value;
  Runs runs;
};

// The spellings are all different, so the order of the rows does not matter. A new option needs a
// row here and a name in OptionName, then a case in SetValue if it takes a value or a line among
// the flags in ReadCommandLine if not, and its description in UsageText. The guide option has no
// row because ReadCommandLine deals with it before any lookup.
constexpr Option kOptions[] = {
    {"--headless", OptionName::kHeadless, false, Runs::kHeadless},
    {"-h", OptionName::kHelp, false, Runs::kBoth},
    {"--help", OptionName::kHelp, false, Runs::kBoth},
    {"-V", OptionName::kVersion, false, Runs::kBoth},
    {"--version", OptionName::kVersion, false, Runs::kBoth},
    {"--keys", OptionName::kKeys, true, Runs::kHeadless},
    {"--keys-file", OptionName::kKeysFile, true, Runs::kHeadless},
    {"--screenshot", OptionName::kScreenshot, true, Runs::kHeadless},
    {"--sound-log", OptionName::kSoundLog, true, Runs::kHeadless},
    {"--text-log", OptionName::kTextLog, true, Runs::kHeadless},
    {"--seed", OptionName::kSeed, true, Runs::kBoth},
    {"--heap-limit", OptionName::kHeapLimit, true, Runs::kHeadless},
    {"--time-limit", OptionName::kTimeLimit, true, Runs::kHeadless},
    {"--scale", OptionName::kScale, true, Runs::kWindow},
    {"--record", OptionName::kRecord, true, Runs::kWindow},
    // Taken by both runs so one command line serves both; the headless sound log is a record
    // of the tones, not their sound, and stays the same.
    {"--mute", OptionName::kMute, false, Runs::kBoth},
    {"--speech", OptionName::kSpeech, false, Runs::kWindow},
    // Silence over a settings file's "speech = yes" and over the desktop's screen reader.
    {"--no-speech", OptionName::kNoSpeech, false, Runs::kWindow},
    {"--fullscreen", OptionName::kFullscreen, false, Runs::kWindow},
    {"--screenshot-folder", OptionName::kScreenshotFolder, true, Runs::kWindow},
    {"--report-encoding", OptionName::kReportEncoding, true, Runs::kBoth},
};

// Gives null both for an unknown spelling and for an option of the other run, so the two end in
// the same "unknown option" message: "--scale" is found in a window run but not beside --headless.
// The pointer leads into the constant table and stays valid for the whole program.
const Option* FindOption(std::string_view spelling, bool headless) {
  for (const Option& option : kOptions) {
    if (option.spelling != spelling) continue;
    const Runs wanted = headless ? Runs::kHeadless : Runs::kWindow;
    return option.runs == Runs::kBoth || option.runs == wanted ? &option : nullptr;
  }
  return nullptr;
}

// Opens the guide and nothing else: given alone.
constexpr std::string_view kGuideOption = "--guide";

// Whole arguments only: "--help=x" does not match here and is refused later, when the options are
// read one by one.
bool IsHelpOrVersion(std::string_view arg) {
  return arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version";
}

// A whole decimal number from 0 to `max`: digits only, no sign, no space.
std::uint64_t ReadNumber(std::string_view option, std::string_view text, std::uint64_t max) {
  // Builds the one message used for an empty text, a character that is not a digit and a number
  // too large. It quotes the whole text, not the digit at which reading stopped.
  const auto bad = [&] { return Refusal(Tr("bad number for {}: \"{}\"", {option, text})); };
  if (text.empty()) throw bad();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') throw bad();
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + d cannot overflow even when max is the largest
    // 64-bit number. With max 4294967295 and value 429496729, the digit 5 gives (max - 5) / 10 =
    // 429496729 and passes, while 6 gives 429496728 and is refused. max must be at least 9, or max
    // - d could wrap round.
    if (value > (max - d) / 10) throw bad();
    value = value * 10 + d;
  }
  return value;
}

ScaleMode ReadScale(std::string_view text) {
  if (const auto mode = ParseScaleMode(text)) return *mode;
  // Thrown directly and not through Refusal, because this message already names --help inside its
  // own parentheses.
  throw CommandLineError(
      Tr("bad value for --scale: \"{}\" (integer, fit or a whole number from 1 to {}; see "
         "vellumar --help)",
         {text, std::to_string(kMaxScaleFactor)}));
}

// Stores the value of one option, checked where its type needs it. A repeated option simply
// overwrites the field, so the last one given wins. `spelling` serves only to name the option in
// ReadNumber's messages.
void SetValue(CommandLine& line, OptionName name, std::string_view spelling,
              const std::string& value) {
  switch (name) {
    case OptionName::kKeys:
      line.keys = value;
      break;
    case OptionName::kKeysFile:
      line.keys_file = value;
      break;
    case OptionName::kScreenshot:
      line.screenshot = value;
      break;
    case OptionName::kSoundLog:
      line.sound_log = value;
      break;
    case OptionName::kTextLog:
      line.text_log = value;
      break;
    case OptionName::kSeed:
      // The limit handed to ReadNumber is the largest value of the field's own type, so the cast
      // cannot cut anything off: 4294967295 is taken and 4294967296 is refused.
      line.seed = static_cast<std::uint32_t>(
          ReadNumber(spelling, value, std::numeric_limits<std::uint32_t>::max()));
      break;
    case OptionName::kHeapLimit:
      line.heap_limit = static_cast<std::size_t>(
          ReadNumber(spelling, value, std::numeric_limits<std::size_t>::max()));
      break;
    case OptionName::kTimeLimit:
      line.time_limit_ms = ReadNumber(spelling, value, std::numeric_limits<std::uint64_t>::max());
      break;
    case OptionName::kScale:
      line.scale = ReadScale(value);
      break;
    case OptionName::kRecord:
      // Catches both "--record=" and an empty argument after "--record". ReadCommandLine lets an
      // empty value through, since it only checks that a value was given at all.
      if (value.empty()) throw Refusal(Tr("missing value for {}", {"--record"}));
      line.record_path = value;
      break;
    case OptionName::kScreenshotFolder:
      if (value.empty()) throw Refusal(Tr("missing value for {}", {"--screenshot-folder"}));
      line.screenshot_folder = value;
      break;
    case OptionName::kReportEncoding:
      if (const auto encoding = ParseReportEncoding(value)) {
        line.report_encoding = *encoding;
      } else {
        throw Refusal(Tr("bad value for --report-encoding: \"{}\" (cp866 or utf-8)", {value}));
      }
      break;
    // Options without a value do not reach SetValue; ReadCommandLine handles them. They are listed
    // in place of a default label so that a compiler can warn when a new OptionName has no case.
    case OptionName::kHeadless:
    case OptionName::kSpeech:
    case OptionName::kNoSpeech:
    case OptionName::kHelp:
    case OptionName::kVersion:
    case OptionName::kMute:
    case OptionName::kFullscreen:
      break;
  }
}

}  // namespace

// Lower-cases the letters A to Z by hand, so the result does not depend on the locale: "UTF8"
// becomes "utf8" and is accepted. Spaces are not trimmed, so " cp866" gives none.
std::optional<ReportEncoding> ParseReportEncoding(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "cp866") return ReportEncoding::kCp866;
  if (lower == "utf-8" || lower == "utf8") return ReportEncoding::kUtf8;
  return std::nullopt;
}

// A quick look that checks nothing else and does not throw: for "--bogus" it answers true, and
// ReadCommandLine refuses the line afterwards. It comes before the full reading because its answer
// settles whether there are settings to pass as `defaults`. The guide's option counts as no window
// too.
bool AsksForTheWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--headless" || arg == kGuideOption || IsHelpOrVersion(arg)) return false;
  }
  return true;
}

// Works on a copy of `defaults`, so a field the line does not mention keeps the value it came
// with, and an exception leaves the caller's values untouched. The checks run in a fixed order: a
// lone help or version, the guide, the search for --headless, then each option in turn, and last
// the rules that need the whole line.
CommandLine ReadCommandLine(int argc, char** argv, const CommandLine& defaults) {
  CommandLine line = defaults;
  if (argc == 2 && IsHelpOrVersion(argv[1])) {
    const std::string_view arg = argv[1];
    line.run = arg == "-h" || arg == "--help" ? RunKind::kHelp : RunKind::kVersion;
    return line;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != kGuideOption) continue;
    if (argc != 2) throw Refusal(Tr("{} is given alone", {argv[i]}));
    line.run = RunKind::kGuide;
    return line;
  }
  bool headless = false;
  // Has to be known before the first option is looked up, because --headless may come last: in
  // "--keys F10 --headless" the lookup of "--keys" would otherwise fail. Only the exact word
  // counts, so "--headless=1" alone leaves this a window run and is then refused as an unknown
  // option.
  for (int i = 1; i < argc; ++i) headless = headless || std::string_view(argv[i]) == "--headless";
  // Help and version are asked for alone (beside --headless at most): "--version --bogus" must
  // not pass for a good run.
  if (!headless) {
    for (int i = 1; i < argc; ++i) {
      if (IsHelpOrVersion(argv[i])) throw Refusal(Tr("{} is given alone", {argv[i]}));
    }
  }
  std::optional<std::string> alone_flag;  // the first of -h, --help, -V, --version given
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An optional, so that "--keys=" (an empty value) differs from "--keys" (the value is the next
    // argument).
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      // Splits at the first "=" only, so a value may hold more of them: "--record=a=b" gives
      // "--record" and "a=b". The value must be taken before `arg` is cut, as the cut drops it.
      // One-dash options are not split, so "-h=1" is looked up whole and not found.
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        inline_value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    const Option* option = FindOption(arg, headless);
    if (option == nullptr) {
      throw Refusal(Tr("unknown option \"{}\"", {argv[i]}));
    }
    const bool help_or_version =
        option->name == OptionName::kHelp || option->name == OptionName::kVersion;
    if (!option->takes_value) {
      if (inline_value) {
        // In a window run "--help=x" slipped past the earlier check, which compares whole
        // arguments, so it gets the same message as "--help" there. Beside --headless it is told
        // that it takes no value.
        if (!headless && help_or_version) throw Refusal(Tr("{} is given alone", {argv[i]}));
        throw Refusal(Tr("{} takes no value", {arg}));
      }
      if (option->name == OptionName::kMute) line.mute = true;
      if (option->name == OptionName::kSpeech) line.speech = true;
      // Stores false, which differs from leaving the field empty: false forbids speech, while
      // empty leaves the choice to the screen reader's state. With both speech options given, the
      // later one wins.
      if (option->name == OptionName::kNoSpeech) line.speech = false;
      if (option->name == OptionName::kFullscreen) line.fullscreen = true;
      // Reached only beside --headless, since a window run has already refused these options. Only
      // the first one is remembered; whether it stood alone is judged after the loop, when the
      // rest of the line has been checked too.
      if (help_or_version && !alone_flag) {
        alone_flag = std::string(arg);
        help = option->name == OptionName::kHelp;
      }
      continue;
    }
    // A value option takes the next argument as it is, even one that begins with "--".
    std::string value;
    if (inline_value) {
      value = std::string(*inline_value);
    } else if (i + 1 < argc) {
      // Moves the index on, so the loop does not read the value again as an option.
      value = argv[++i];
    } else {
      throw Refusal(Tr("missing value for {}", {arg}));
    }
    SetValue(line, option->name, arg, value);
  }
  if (!headless) return line;
  if (line.keys && line.keys_file) {
    throw Refusal(Tr("--keys and --keys-file cannot be given together"));
  }
  int others = 0;
  // Counts the help or version option itself, which is why the limit below is 1. "--headless
  // --version" counts 1 and passes; "--headless --version --seed 5" counts 3 and is refused, and
  // so is "--headless --help --help" with 2. A repeated --headless adds nothing.
  for (int i = 1; i < argc; ++i) others += std::string_view(argv[i]) != "--headless";
  if (alone_flag && others > 1) throw Refusal(Tr("{} is given alone", {*alone_flag}));
  line.run = !alone_flag ? RunKind::kHeadless : help ? RunKind::kHelp : RunKind::kVersion;
  return line;
}

// Does not end the process: the caller has to pass the returned status on.
int RefuseCommandLine(const CommandLineError& error) {
  ReportError(error.what());
  return kStatusBadCommandLine;
}

// Reads until no more bytes come, so it works for pipes and standard input, whose length is not
// known beforehand. The bytes are taken unchanged apart from the mark at the start; what they mean
// as a key script is not checked here.
std::string ReadKeysFile(const std::string& name) {
  const bool from_stdin = name == "-";
#ifdef _WIN32
  std::FILE* file = from_stdin ? stdin : ::_wfopen(PathFromUtf8(name).c_str(), L"rb");
#else
  std::FILE* file = from_stdin ? stdin : std::fopen(name.c_str(), "rb");
#endif
  if (file == nullptr) {
    throw Refusal(
        Tr("cannot read the key file {}: {}", {QuotedForMessage(name), std::strerror(errno)}));
  }
  std::string text;
  // A regular file is read into a string of its own size: the script's memory is the script.
  struct stat info {};
  // The size only prepares memory and is not relied on for the length: when it is unknown or 0,
  // the loop below reads all the same. It is capped at the limit, so a huge file does not reserve
  // memory for its whole size before being refused.
  if (::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    text.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kMaxKeyFileBytes) +
                 1);
  }
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  bool too_large = false;
  while (!too_large) {
    // Never past the limit by more than a byte: an endless device is no script either.
    const std::size_t want = std::min(kChunk, kMaxKeyFileBytes + 1 - text.size());
    const std::size_t old_size = text.size();
    text.resize(old_size + want);
    const std::size_t got = std::fread(text.data() + old_size, 1, want, file);
    // Cuts off the part that fread did not fill, which would otherwise stay in the script as zero
    // bytes. A short read is not taken for the end; only a read of 0 bytes is.
    text.resize(old_size + got);
    if (got == 0) break;
    too_large = text.size() > kMaxKeyFileBytes;
  }
  // A directory opens but cannot be read; that, like any read error, is no script.
  const int read_error = std::ferror(file) ? errno : 0;
  // Standard input was not opened here, so it is left open. The close comes before the throws
  // below, so no refusal leaks the file.
  if (!from_stdin) std::fclose(file);
  if (too_large) {
    throw Refusal(Tr("the key file {} is larger than {} MiB",
                     {QuotedForMessage(name), std::to_string(kMaxKeyFileBytes >> 20)}));
  }
  if (read_error != 0) {
    throw Refusal(
        Tr("cannot read the key file {}: {}", {QuotedForMessage(name), std::strerror(read_error)}));
  }
  // Removed after the size check, so the mark's three bytes count towards the limit. Only one at
  // the very start is dropped.
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  return text;
}

// Every message names what it is about through QuotedForMessage, and the whole line is made safe
// once more here: an option's text reaches it too.
void ReportError(const std::string& message) {
  std::cerr << "vellumar: " << EscapedForMessage(message) << '\n';
}

int PrintToStdout(const std::string& text) {
  // The flush is needed for the test below: without it the text could still be in the buffer, and
  // a full disk or closed pipe would go unnoticed until after the status was returned.
  std::cout << text << std::flush;
  if (std::cout) return 0;
  ReportError(Tr("cannot write to standard output"));
  return kStatusFailed;
}

// The first line is what tools read; the rest is the licence, as GNU programs give it.
std::string VersionText() {
  return std::string("vellumar ") + kVersion +
         "\n"
         "Copyright (C) 2026 The Vellumar developers\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The text repeats by hand what the code defines elsewhere, such as the option list in kOptions
// and the default time limit of 3600000 ms, so a change there has to be made here too. The raw
// string needs its "usage" delimiter because the key script example contains a closing parenthesis
// followed by a quotation mark, which would end a plain one.
std::string UsageText() {
  return Tr(
      R"usage(Vellumar: a teaching program about trigonometric functions. Type A*F(B*X+C), with F
one of SIN, COS, TG and CTG, and see its graph and its analysis. The program speaks Russian:
its menus, messages and help are in Russian, as in the original DOS program.

Usage:
  vellumar [--scale integer|fit|N] [--fullscreen] [--screenshot-folder DIR]
           [--report-encoding cp866|utf-8] [--seed N] [--record FILE] [--mute]
           [--speech | --no-speech]
  vellumar --headless [--keys SCRIPT | --keys-file FILE] [--screenshot FILE.png]
                      [--sound-log FILE] [--report-encoding cp866|utf-8] [--seed N]
                      [--heap-limit BYTES] [--time-limit MS] [--mute] [--text-log FILE]
  vellumar -h | --help
  vellumar -V | --version
  vellumar --guide

In a window:
  --scale integer      the largest whole multiple of 640x480 that fits, on black
  --scale fit          the largest 4:3 picture that fits, kept sharp
  --scale N            N times 640x480 (1 to 16) where that fits, else as fit
                       (default: integer where it gives at least twice the size, else fit)
  --seed N             fix the random generator (graph colours, the demo);
                       without it the clock seeds it
  --record FILE        write the keys of the session to FILE as a key script
  --mute               sound no tone (headless runs have no sound; their log is kept)
  --speech             speak what the screen says, through speech-dispatcher, else
                       espeak-ng; the Menu key says the last of it again (without this
                       option the window speaks when the desktop's screen reader is on)
  --no-speech          speak nothing, even with "speech = yes" or a screen reader on
  --fullscreen         start in full screen (F11 leaves it)
  --screenshot-folder DIR
                       where F12 saves its screenshots (default: the current
                       directory from a terminal, the pictures folder from the menu)

Without a window (--headless), on a virtual clock that never waits for real:
  --keys SCRIPT        the keys to type, as a key script
  --keys-file FILE     read the key script from FILE ("-" reads standard input)
  --screenshot FILE.png
                       save the screen as it stands when the run ends
  --sound-log FILE     write one line per tone: START_MS FREQUENCY_HZ DURATION_MS
  --text-log FILE      write what the screen says as UTF-8 text: one line MS KIND TITLE per
                       announcement (window, alert, status, echo, message, closed), its lines
                       after a tab
  --seed N             fix the random generator
  --heap-limit BYTES   let the program's heap hand out at most BYTES bytes
  --time-limit MS      end the run when the virtual clock passes MS milliseconds
                       (default 3600000, one hour)

Both runs:
  --report-encoding cp866|utf-8
                       how F2 in the analysis saves the report: cp866 (the default)
                       gives the DOS program's bytes with its ~ colour markers, utf-8
                       the same lines in UTF-8 without them, for today's editors

  -h, --help           print this text and exit
  -V, --version        print the version and exit
  Each of these two is given alone (with --headless at most).

Keys of the program:
  F1 help   F2 new graph (type the function, Enter)   F3 clear the graphs
  F4 analysis of the current function (in it, F2 saves the report to a file, Esc closes)
  F5 demo (any key stops it)   Esc closes a window   F10, Ctrl-Q or Alt-X quit
Keys of the window (the program never sees them):
  F11 or Alt+Enter     full screen on and off
  Menu                 say again what was said last (with speech)
  F12                  save the screen as vellumar-000.png, vellumar-001.png, ... in the
                       screenshot folder (the title says where it was saved)
  Closing the window ends the program as F10 does.

Files: the font vgarus.fnt and the help text readme.txt are looked for in the current
directory, then beside the executable, then in the installed data directory
(../share/vellumar from the executable). Report files and screenshots go to the current
directory unless a path is given.

Settings: the window reads $XDG_CONFIG_HOME/vellumar/vellumar.conf (else
~/.config/vellumar/vellumar.conf), lines "name = value", # starting a comment line:
  scale = integer|fit|N      fullscreen = yes|no      report-encoding = cp866|utf-8
  mute = yes|no              speech = yes|no
  screenshot-folder = DIR (~/ is the home folder)
The command line wins over the file; a file that cannot be used is reported in one line
and the defaults are used. A headless run reads no settings.

The guide: vellumar --guide opens it in the browser, in Russian for a Russian user (also
the menu entry's action); GUIDE.ru.html and GUIDE.html (and .md) are in share/doc/vellumar
of the installed tree (/usr/share/doc/vellumar from the packages); on Windows in the doc
folder beside vellumar.exe, and the Start menu's "Руководство" opens the Russian page.

Key scripts are tokens separated by white space; # starts a comment to the end of the line.
  F1..F10 Enter Esc Space Backspace Tab Left Right Up Down Home End PgUp PgDn Ins Del
  Shift-K Ctrl-K Alt-K  K a letter, a digit or F1..F10 (e.g. Ctrl-Q, Alt-X, Shift-F10)
  "text"               each character typed in turn (\" and \\ escape)
  0xHHHH               a raw 16-bit key word
  [ ... ]              up to 15 keys that arrive together, as type-ahead
  wait:MS              the next item arrives MS ms after the previous one was read
  shot:FILE.png        save the screen at that point
Example: vellumar --headless --keys 'Enter F2 "sin(x)" Enter shot:sin.png F10'

Standard output carries the program's console lines and nothing else.
Exit status: 0 when the program quits (F10, Ctrl-Q, Alt-X, the window closed), when the
script is used up and the program waits for a key, or at the time limit; the error's number
(200, 203, 205, 207) after a run-time error nobody handled; 1 when no window can be opened,
an output (report aside: a failed save is shown on the screen) could not be written whole, a
shot: was never reached, standard output could not be written or memory ran out; 2 for a bad
command line or key script.
)usage");
}

}  // namespace vellumar
