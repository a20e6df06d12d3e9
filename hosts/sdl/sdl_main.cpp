// The desktop program's entry: its options, the window, the speaker and the run.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>

#include "app/program.h"
#include "hosts/sdl/key_recorder.h"
#include "hosts/sdl/screen_reader.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl/speaker.h"
#include "hosts/sdl/speech.h"
#include "hosts/sdl/window_host.h"
#include "platform/output_file.h"
#include "platform/run_time_failure.h"
#include "platform/utf8_path.h"
#include "shell/command_line.h"
#include "shell/failure_report.h"
#include "shell/install_paths.h"
#include "shell/message_text.h"
#include "shell/settings_file.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

// --speech or --no-speech, else the setting, else whether the desktop's screen reader is on.
bool SpeechWanted(const CommandLine& line) {
  if (line.speech) return *line.speech;
  return ScreenReaderRuns();
}

// 0 when the key record can go to `path` as far as can be seen before the session, else why not:
// an existing file we may write, or a new one in a directory we may write to.
#ifdef _WIN32
int RecordPlaceError(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path name = PathFromUtf8(path);
  const auto status = std::filesystem::status(name, ec);
  if (std::filesystem::is_directory(status)) return EISDIR;
  if (std::filesystem::exists(status)) {
    // Only the read-only mark says so before the write itself.
    return (status.permissions() & std::filesystem::perms::owner_write) !=
                   std::filesystem::perms::none
               ? 0
               : EACCES;
  }
  const std::filesystem::path parent = name.parent_path();
  return parent.empty() || std::filesystem::is_directory(parent, ec) ? 0 : ENOENT;
}
#else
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
#endif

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

int SdlMain(const CommandLine& line) {
  // The seed is chosen here, not by the program, so that a recording can name it.
  PlatformOptions platform;
  platform.seed = line.seed ? *line.seed : SeedFromClock();
  platform.data_dirs = DefaultDataDirs();
  platform.report_encoding = line.report_encoding;
  ReportMissingFont(platform.data_dirs);

  // The record is kept in memory and written whole by the output writer when the session ends;
  // a place that plainly cannot take it is refused before the window opens.
  std::ostringstream record;
  std::unique_ptr<KeyRecorder> recorder;
  if (line.record_path) {
    if (const int error = RecordPlaceError(*line.record_path); error != 0) {
      std::cerr << "vellumar: "
                << Tr("cannot write the key record {}: {}",
                      {QuotedForMessage(*line.record_path), OutputErrorText(error)})
                << '\n';
      return kStatusBadCommandLine;
    }
    recorder = std::make_unique<KeyRecorder>(record, *platform.seed);
  }

  SdlSession sdl;
  if (StartVideo() != 0) {
    std::cerr << "vellumar: " << Tr("cannot open a window ({})", {SDL_GetError()})
              << Tr(kNoDisplayAdvice);
    return kStatusFailed;
  }
  sdl.started = true;
  if (!IsRealDisplay()) {
    std::cerr << "vellumar: " << Tr("no display to open a window on") << Tr(kNoDisplayAdvice);
    return kStatusFailed;
  }

  try {
    // Off the stack: the window's pixel buffers and the host's screens take megabytes, more than
    // a small stack holds.
    const auto window = std::make_unique<SdlWindow>(line.scale);
    const auto speaker = std::make_unique<Speaker>();
    if (!speaker->has_device())
      std::cerr << "vellumar: " << Tr("no sound device; running without sound") << '\n';
    const auto host = std::make_unique<WindowHost>(*window, *speaker, recorder.get());
    host->set_muted(line.mute);
    // Speech is loaded only when asked for, or when the desktop's screen reader runs.
    std::unique_ptr<Announcer> announcer;
    if (SpeechWanted(line)) {
      std::string why;
      std::unique_ptr<Speech> speech = OpenSpeech(why);
      if (!speech) std::cerr << "vellumar: " << Tr("running without speech: {}", {why}) << '\n';
      announcer = std::make_unique<Announcer>(std::move(speech));
      host->set_announcer(announcer.get());
    }
    host->SetScreenshotFolder(ScreenshotFolder(line, StartedFromMenu()));
    if (line.fullscreen) window->ToggleFullscreen();
    const RunResult result = RunVellumar(*host, platform);
    if (result.unhandled_failure) {
      std::cerr << FailureReportText(*result.unhandled_failure) << '\n';
    }
    if (recorder) {
      const OutputResult written = WriteOutputFile(PathFromUtf8(*line.record_path), record.str());
      if (!written) {
        std::cerr << "vellumar: "
                  << Tr("cannot write the key record {}: {}",
                        {QuotedForMessage(*line.record_path), OutputErrorText(written.error)})
                  << '\n';
        if (result.exit_status == 0) return kStatusFailed;
      } else if (written.warning != 0) {
        // The record stands; a step after it (a close that failed) is only told.
        std::cerr << "vellumar: "
                  << Tr("the key record {} is written; a step after it failed: {}",
                        {QuotedForMessage(*line.record_path), OutputErrorText(written.warning)})
                  << '\n';
      }
    }
    return result.exit_status;
  } catch (const WindowError& error) {
    std::cerr << "vellumar: " << error.what() << '\n';
    return kStatusFailed;
  }
}

}  // namespace vellumar
