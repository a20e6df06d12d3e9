// The desktop program's entry: its options, the window, the speaker and the run.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/program.h"
#include "hosts/sdl/key_recorder.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl/speaker.h"
#include "hosts/sdl/window_host.h"
#include "platform/output_file.h"
#include "platform/run_time_failure.h"
#include "shell/command_line.h"
#include "shell/install_paths.h"
#include "shell/message_text.h"

namespace vellumar {

namespace {

constexpr int kNoWindowStatus = 1;
constexpr int kBadCommandLineStatus = 2;
constexpr int kOutputFailedStatus = 1;

// 0 when the key record can go to `path` as far as can be seen before the session, else why not:
// an existing file we may write, or a new one in a directory we may write to.
int RecordPlaceError(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return ::access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}
// Names a file that gets the frame, sleep and key timings of the session (for the benchmarks).
constexpr const char* kTimingLogVariable = "VELLUMAR_TIMING_LOG";

std::optional<std::uint32_t> ParseSeed(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

constexpr const char* kNoDisplayAdvice =
    "; without a display, run it with --headless (see vellumar --help)\n";

// SDL falls back to drivers that show nothing when no display is reachable; a window there
// would run unseen, so only a driver asked for by name counts then.
bool IsRealDisplay() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy" && driver != "evdev") return true;
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted != nullptr && driver == wanted;
}

std::uint32_t SeedFromClock() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) ^
                                    (static_cast<std::uint64_t>(ticks) >> 32));
}

// Closes SDL on every way out of SdlMain.
struct SdlSession {
  bool started = false;
  ~SdlSession() {
    if (started) SDL_Quit();
  }
};

}  // namespace

std::variant<SdlOptions, std::string> ParseSdlOptions(int argc, char** argv) {
  SdlOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inline_value;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version") {
      return std::string(argv[i]) + " is given alone (see vellumar --help)";
    }
    const bool takes_value = arg == "--seed" || arg == "--record" || arg == "--scale";
    if (!takes_value) {
      return "unknown option \"" + std::string(argv[i]) + "\" (see vellumar --help)";
    }
    std::string_view value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return "missing value for " + std::string(arg) + " (see vellumar --help)";
    }
    if (arg == "--seed") {
      options.seed = ParseSeed(value);
      if (!options.seed) {
        return "bad number for --seed: \"" + std::string(value) + "\" (see vellumar --help)";
      }
    } else if (arg == "--scale") {
      const auto mode = ParseScaleMode(value);
      if (!mode) {
        return "bad value for --scale: \"" + std::string(value) +
               "\" (integer, fit or a whole number from 1 to " + std::to_string(kMaxScaleFactor) +
               "; see vellumar --help)";
      }
      options.scale = *mode;
    } else {
      if (value.empty()) return std::string("missing value for --record (see vellumar --help)");
      options.record_path = std::string(value);
    }
  }
  return options;
}

int SdlMain(int argc, char** argv) {
  auto parsed = ParseSdlOptions(argc, argv);
  if (const auto* message = std::get_if<std::string>(&parsed)) {
    std::cerr << "vellumar: " << EscapedForMessage(*message) << '\n';
    return kBadCommandLineStatus;
  }
  const SdlOptions& options = std::get<SdlOptions>(parsed);

  // The seed is chosen here, not by the program, so that a recording can name it.
  PlatformOptions platform;
  platform.seed = options.seed ? *options.seed : SeedFromClock();
  platform.data_dirs = DefaultDataDirs();
  ReportMissingFont(platform.data_dirs);

  // The record is kept in memory and written whole by the output writer when the session ends;
  // a place that plainly cannot take it is refused before the window opens.
  std::ostringstream record;
  std::unique_ptr<KeyRecorder> recorder;
  if (options.record_path) {
    if (const int error = RecordPlaceError(*options.record_path); error != 0) {
      std::cerr << "vellumar: cannot write the key record "
                << QuotedForMessage(*options.record_path) << ": " << OutputErrorText(error) << '\n';
      return kBadCommandLineStatus;
    }
    recorder = std::make_unique<KeyRecorder>(record, *platform.seed);
  }

  SdlSession sdl;
  if (StartVideo() != 0) {
    std::cerr << "vellumar: cannot open a window (" << SDL_GetError() << ")" << kNoDisplayAdvice;
    return kNoWindowStatus;
  }
  sdl.started = true;
  if (!IsRealDisplay()) {
    std::cerr << "vellumar: no display to open a window on" << kNoDisplayAdvice;
    return kNoWindowStatus;
  }

  std::FILE* timing_log = nullptr;
  if (const char* path = std::getenv(kTimingLogVariable); path != nullptr && *path != '\0') {
    timing_log = std::fopen(path, "w");
    // Line by line, so that a test can follow the session while it runs.
    if (timing_log != nullptr) std::setvbuf(timing_log, nullptr, _IOLBF, BUFSIZ);
    if (timing_log == nullptr)
      std::cerr << "vellumar: cannot write the timing log " << path << '\n';
  }
  struct LogCloser {
    std::FILE* file;
    ~LogCloser() {
      if (file != nullptr) std::fclose(file);
    }
  } log_closer{timing_log};

  try {
    // Off the stack: the window's pixel buffers and the host's screens take megabytes, more than
    // a small stack holds.
    const auto window = std::make_unique<SdlWindow>(options.scale);
    const auto speaker = std::make_unique<Speaker>();
    if (!speaker->has_device()) std::cerr << "vellumar: no sound device; running without sound\n";
    const auto host = std::make_unique<WindowHost>(*window, *speaker, recorder.get(), timing_log);
    const RunResult result = RunVellumar(*host, platform);
    if (result.unhandled_failure) {
      std::cerr << FailureReportLine(*result.unhandled_failure) << '\n';
    }
    if (recorder) {
      const OutputResult written = WriteOutputFile(*options.record_path, record.str());
      if (!written) {
        std::cerr << "vellumar: cannot write the key record "
                  << QuotedForMessage(*options.record_path) << ": "
                  << OutputErrorText(written.error) << '\n';
        if (result.exit_status == 0) return kOutputFailedStatus;
      } else if (written.warning != 0) {
        // The record stands; a step after it (a close that failed) is only told.
        std::cerr << "vellumar: the key record " << QuotedForMessage(*options.record_path)
                  << " is written; a step after it failed: " << OutputErrorText(written.warning)
                  << '\n';
      }
    }
    return result.exit_status;
  } catch (const WindowError& error) {
    std::cerr << "vellumar: " << error.what() << '\n';
    return kNoWindowStatus;
  }
}

}  // namespace vellumar
