// The command line of the vellumar executable: its options, its usage text and its statuses.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace vellumar {

// The process's exit statuses besides the program's own (a run-time error's number).
inline constexpr int kStatusOk = 0;
// No window could be opened, an output could not be written whole, standard output failed or
// memory ran out.
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusBadCommandLine = 2;

inline constexpr std::uint64_t kDefaultTimeLimitMs = 3'600'000;  // one virtual hour

// A command line that cannot be used: the message says why (without the "see --help").
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HeadlessCommandLine {
  bool help = false;
  bool version = false;
  std::optional<std::string> alone_flag;  // the first of -h, --help, -V, --version given
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::optional<std::string> screenshot;
  std::optional<std::string> sound_log;
  std::optional<std::uint32_t> seed;
  std::optional<std::size_t> heap_limit;
  std::uint64_t time_limit_ms = kDefaultTimeLimitMs;
};

// `vellumar --headless ...` as main received it (argv[0] the program); throws CommandLineError.
[[nodiscard]] HeadlessCommandLine ParseHeadlessCommandLine(int argc, char** argv);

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
