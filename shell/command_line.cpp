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

#include "shell/build_info.h"
#include "shell/message_text.h"

namespace vellumar {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxKeyFileBytes = std::size_t{64} << 20;

std::uint64_t ParseNumber(std::string_view option, std::string_view text, std::uint64_t max) {
  const std::string message =
      "bad number for " + std::string(option) + ": \"" + std::string(text) + "\"";
  if (text.empty()) throw CommandLineError(message);
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') throw CommandLineError(message);
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (value > (max - d) / 10) throw CommandLineError(message);
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

HeadlessCommandLine ParseHeadlessCommandLine(int argc, char** argv) {
  HeadlessCommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        inline_value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    const auto flag = [&] {
      if (inline_value) throw CommandLineError(std::string(arg) + " takes no value");
    };
    // A value option takes the next argument as it is, even one that begins with "--".
    const auto value = [&]() -> std::string {
      if (inline_value) return std::string(*inline_value);
      if (i + 1 >= argc) throw CommandLineError("missing value for " + std::string(arg));
      return argv[++i];
    };
    if (arg == "--headless") {
      flag();
    } else if (arg == "--help" || arg == "-h") {
      flag();
      line.help = true;
      if (!line.alone_flag) line.alone_flag = std::string(arg);
    } else if (arg == "--version" || arg == "-V") {
      flag();
      line.version = true;
      if (!line.alone_flag) line.alone_flag = std::string(arg);
    } else if (arg == "--keys") {
      line.keys = value();
    } else if (arg == "--keys-file") {
      line.keys_file = value();
    } else if (arg == "--screenshot") {
      line.screenshot = value();
    } else if (arg == "--sound-log") {
      line.sound_log = value();
    } else if (arg == "--seed") {
      line.seed = static_cast<std::uint32_t>(
          ParseNumber(arg, value(), std::numeric_limits<std::uint32_t>::max()));
    } else if (arg == "--heap-limit") {
      line.heap_limit = static_cast<std::size_t>(
          ParseNumber(arg, value(), std::numeric_limits<std::size_t>::max()));
    } else if (arg == "--time-limit") {
      line.time_limit_ms = ParseNumber(arg, value(), std::numeric_limits<std::uint64_t>::max());
    } else {
      throw CommandLineError("unknown option \"" + std::string(argv[i]) + "\"");
    }
  }
  if (line.keys && line.keys_file) {
    throw CommandLineError("--keys and --keys-file cannot be given together");
  }
  // Help and version are asked for alone (beside --headless at most): "--version --bogus" must
  // not pass for a good run.
  int others = 0;
  for (int i = 1; i < argc; ++i) others += std::string_view(argv[i]) != "--headless";
  if (line.alone_flag && others > 1) throw CommandLineError(*line.alone_flag + " is given alone");
  return line;
}

std::string ReadKeysFile(const std::string& name) {
  const bool from_stdin = name == "-";
  std::FILE* file = from_stdin ? stdin : std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    throw CommandLineError("cannot read the key file " + QuotedForMessage(name) + ": " +
                           std::strerror(errno));
  }
  std::string text;
  // A regular file is read into a string of its own size: the script's memory is the script.
  struct stat info {};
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
    text.resize(old_size + got);
    if (got == 0) break;
    too_large = text.size() > kMaxKeyFileBytes;
  }
  // A directory opens but cannot be read; that, like any read error, is no script.
  const int read_error = std::ferror(file) ? errno : 0;
  if (!from_stdin) std::fclose(file);
  if (too_large) {
    throw CommandLineError("the key file " + QuotedForMessage(name) + " is larger than " +
                           std::to_string(kMaxKeyFileBytes >> 20) + " MiB");
  }
  if (read_error != 0) {
    throw CommandLineError("cannot read the key file " + QuotedForMessage(name) + ": " +
                           std::strerror(read_error));
  }
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  return text;
}

// Every message names what it is about through QuotedForMessage, and the whole line is made safe
// once more here: an option's text reaches it too.
void ReportError(const std::string& message) {
  std::cerr << "vellumar: " << EscapedForMessage(message) << '\n';
}

int PrintToStdout(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  ReportError("cannot write to standard output");
  return kStatusFailed;
}

std::string VersionText() {
  return std::string("vellumar ") + kVersion + "\n";
}

std::string UsageText() {
  return R"usage(Vellumar: a teaching program about trigonometric functions. Type A*F(B*X+C), with F
one of SIN, COS, TG and CTG, and see its graph and its analysis. The program speaks Russian:
its menus, messages and help are in Russian, as in the original DOS program.

Usage:
  vellumar [--scale integer|fit|N] [--seed N] [--record FILE]
  vellumar --headless [--keys SCRIPT | --keys-file FILE] [--screenshot FILE.png]
                      [--sound-log FILE] [--seed N] [--heap-limit BYTES] [--time-limit MS]
  vellumar -h | --help
  vellumar -V | --version

In a window:
  --scale integer      the largest whole multiple of 640x480 that fits, on black
  --scale fit          the largest 4:3 picture that fits, kept sharp
  --scale N            N times 640x480 (1 to 16) where that fits, else as fit
                       (default: integer where it gives at least twice the size, else fit)
  --seed N             fix the random generator (graph colours, the demo);
                       without it the clock seeds it
  --record FILE        write the keys of the session to FILE as a key script

Without a window (--headless), on a virtual clock that never waits for real:
  --keys SCRIPT        the keys to type, as a key script
  --keys-file FILE     read the key script from FILE ("-" reads standard input)
  --screenshot FILE.png
                       save the screen as it stands when the run ends
  --sound-log FILE     write one line per tone: START_MS FREQUENCY_HZ DURATION_MS
  --seed N             fix the random generator
  --heap-limit BYTES   let the program's heap hand out at most BYTES bytes
  --time-limit MS      end the run when the virtual clock passes MS milliseconds
                       (default 3600000, one hour)

  -h, --help           print this text and exit
  -V, --version        print the version and exit
  Each of these two is given alone (with --headless at most).

Keys of the program:
  F1 help   F2 new graph (type the function, Enter)   F3 clear the graphs
  F4 analysis of the current function (in it, F2 saves the report to a file, Esc closes)
  F5 demo (any key stops it)   Esc closes a window   F10, Ctrl-Q or Alt-X quit
Keys of the window (the program never sees them):
  F11 or Alt+Enter     full screen on and off
  F12                  save the screen as vellumar-000.png, vellumar-001.png, ... in the
                       current directory (the title says whether it was saved)
  Closing the window ends the program as F10 does.

Files: the font vgarus.fnt and the help text readme.txt are looked for in the current
directory, then beside the executable, then in the installed data directory
(../share/vellumar from the executable). Report files and screenshots go to the current
directory unless a path is given.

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
)usage";
}

}  // namespace vellumar
