// The command line of the vellumar executable: its options, its usage text and its statuses.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "shell/scale.h"

namespace vellumar {

// The process's exit statuses besides the program's own (a run-time error's number).
inline constexpr int kStatusOk = 0;
// No window could be opened, an output could not be written whole, standard output failed or
// memory ran out.
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusBadCommandLine = 2;

inline constexpr std::uint64_t kDefaultTimeLimitMs = 3'600'000;  // one virtual hour

// A command line that cannot be used: what() is the whole message to show after "vellumar: ".
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for.
enum class RunKind {
  kWindow,    // no --headless: the program in a desktop window
  kHeadless,  // --headless
  kHelp,      // -h or --help, given alone (beside --headless at most)
  kVersion,   // -V or --version, the same
  kGuide,     // --guide, given alone: open the user's guide
};

// Every option as read. An option that the run does not take is refused, so the fields of the
// other run keep their defaults.
struct CommandLine {
  RunKind run = RunKind::kWindow;
  std::optional<std::uint32_t> seed;  // both runs; none: the clock seeds the generator
  // The headless run.
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::optional<std::string> screenshot;
  std::optional<std::string> sound_log;
  std::optional<std::string> text_log;  // what the screen said, as text
  std::optional<std::size_t> heap_limit;
  std::uint64_t time_limit_ms = kDefaultTimeLimitMs;
  // The window.
  ScaleMode scale;                         // by default integer from twice the size, else fit
  std::optional<std::string> record_path;  // write the session's keys there as a key script
  // Both runs: the speaker sounds nothing (the headless sound log is written all the same).
  bool mute = false;
  // Speak what the screen says (--speech) or not (--no-speech); none: when the desktop's
  // screen reader is on.
  std::optional<bool> speech;
  bool fullscreen = false;  // start in full screen
  // Where F12 puts its screenshots; none: the current folder from a terminal, the pictures
  // folder from the menu.
  std::optional<std::string> screenshot_folder;
  // Both runs.
  ReportEncoding report_encoding = ReportEncoding::kCp866;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// The command line as main received it (argv[0] the program), over `defaults` (the settings
// file's values): what the line gives wins. Throws CommandLineError.
[[nodiscard]] CommandLine ReadCommandLine(int argc, char** argv, const CommandLine& defaults = {});

// Whether the run is the window's: no --headless, -h, --help, -V or --version among the arguments.
// Only that run reads the settings file.
[[nodiscard]] bool AsksForTheWindow(int argc, char** argv);

// "cp866" or "utf-8" (any letter case, "utf8" too); none for anything else.
[[nodiscard]] std::optional<ReportEncoding> ParseReportEncoding(std::string_view text);

// Shows why the command line cannot be used; returns kStatusBadCommandLine.
int RefuseCommandLine(const CommandLineError& error);

// The whole key file `name` ("-" for standard input), without a UTF-8 byte order mark; throws
// CommandLineError when it cannot be read or is too large.
[[nodiscard]] std::string ReadKeysFile(const std::string& name);

// "vellumar: MESSAGE" on standard error, the message made safe to print.
void ReportError(const std::string& message);

// Writes `text` to standard output: 0, or 1 with a message when it could not be written whole.
int PrintToStdout(const std::string& text);

// The text of `vellumar --help` (every option, the window's too) and of `vellumar --version`.
[[nodiscard]] std::string UsageText();
[[nodiscard]] std::string VersionText();

}  // namespace vellumar
