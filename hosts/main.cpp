// The vellumar executable: the window, or the headless run with --headless; -h/--help and
// -V/--version.
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/utf8_path.h"
#include "shell/command_line.h"
#include "shell/guide.h"
#include "shell/install_paths.h"
#include "shell/settings_file.h"
#include "shell/system_arguments.h"
#include "shell/translation.h"
#ifdef VELLUMAR_WINDOW_LINKED
#include "hosts/sdl/sdl_host.h"
#endif
#ifdef VELLUMAR_WITH_SDL
#include <dlfcn.h>
#endif

namespace {

#ifdef VELLUMAR_WITH_SDL
constexpr const char* kWindowModuleName = "libvellumar_window.so";
constexpr const char* kWindowEntryName = "VellumarWindowMain";
using WindowEntry = int (*)(const vellumar::CommandLine&);

// The window host is loaded only now, beside the executable first, then from the module
// directory of the installed tree, so that a headless run never loads the display and sound
// libraries. The module takes the program, the shell and the C++ run-time from this
// executable: one copy of each in the process.
int RunWindow(const vellumar::CommandLine& line) {
  std::string errors;
  for (const auto& dir : vellumar::WindowModuleDirs()) {
    const std::filesystem::path path = dir / kWindowModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      errors += std::string("\n  ") + dlerror();
      continue;
    }
    if (auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName))) {
      return entry(line);
    }
    errors += "\n  " + vellumar::Utf8FromPath(path) + ": " + vellumar::Tr("no window entry");
  }
  std::cerr << "vellumar: " << vellumar::Tr("the window host could not be loaded:") << errors
            << "\nvellumar: "
            << vellumar::Tr("the program still runs without a window with --headless") << '\n';
  return vellumar::kStatusFailed;
}
#elif defined(VELLUMAR_WINDOW_LINKED)
// On Windows the window host is linked in: the executable and SDL2.dll beside it are all there
// is to ship, and a console run never loads SDL2.dll's display either until a window is asked.
int RunWindow(const vellumar::CommandLine& line) {
  return vellumar::SdlMain(line);
}
#else
int RunWindow(const vellumar::CommandLine&) {
  std::cerr << "vellumar: "
            << vellumar::Tr(
                   "this build has no window; run it with --headless (see vellumar --help)")
            << '\n';
  return vellumar::kStatusFailed;
}
#endif

// The out-of-memory line in the user's language, made at start-up into a buffer of its own:
// when it is needed nothing may allocate. Until it is made the English line stands.
struct OutOfMemoryLine {
  std::array<char, 256> text{};
  std::size_t size = 0;
};

OutOfMemoryLine& TheOutOfMemoryLine() {
  static OutOfMemoryLine line;
  return line;
}

void PrepareOutOfMemoryLine() {
  const std::string line = "vellumar: " + vellumar::Tr("out of memory") + "\n";
  OutOfMemoryLine& kept = TheOutOfMemoryLine();
  if (line.size() > kept.text.size()) return;
  std::copy(line.begin(), line.end(), kept.text.begin());
  kept.size = line.size();
}

// Memory outside the program's own heap budget ran out: one line and status 1 rather than an
// abort. Nothing here may allocate.
void OutOfMemory() {
  constexpr std::string_view kEnglish = "vellumar: out of memory\n";
  const OutOfMemoryLine& line = TheOutOfMemoryLine();
  const std::string_view message =
      line.size > 0 ? std::string_view(line.text.data(), line.size) : kEnglish;
  const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
  static_cast<void>(written);
  std::_Exit(vellumar::kStatusFailed);
}

// A reader that goes away or a file-size limit makes that one write fail with EPIPE or EFBIG,
// which the writers report, instead of ending the whole session with a signal.
void KeepSignalsFromEndingWrites() {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

#ifdef _WIN32
// The executable asks for its own stack (1 MB, far above the 24 KB a session needs).
bool StackIsEnough() {
  return true;
}
#else
// A whole session runs in about 24 KB of stack; below this floor the run could end with a signal
// halfway, so it does not start.
constexpr rlim_t kStackNeeded = rlim_t{64} << 10;

bool StackIsEnough() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  if (limit.rlim_cur >= kStackNeeded) return true;
  std::cerr << "vellumar: "
            << vellumar::Tr(
                   "the stack limit of {} KB is below the {} KB the program needs",
                   {std::to_string(limit.rlim_cur >> 10), std::to_string(kStackNeeded >> 10)})
            << '\n';
  return false;
}
#endif

#ifdef _WIN32
// The settings file lies in the user's application data there.
std::string UsageHere() {
  return vellumar::WithSettingsPlace(vellumar::UsageText(), "%APPDATA%\\vellumar\\vellumar.conf");
}
#else
std::string UsageHere() {
  return vellumar::UsageText();
}
#endif

}  // namespace

// Changed from the DOS version: it took no command line; ours takes --headless and its options,
// --help, --version and the window's options, and without any opens the window, as the DOS
// program started straight away.
int main(int argc, char** argv) {
  KeepSignalsFromEndingWrites();
  vellumar::PrepareStandardStreams();
  std::set_new_handler(OutOfMemory);
  vellumar::StartTranslation();
  PrepareOutOfMemoryLine();
  if (!StackIsEnough()) return vellumar::kStatusFailed;
  std::vector<std::string> arguments = vellumar::Utf8Arguments(argc, argv);
  std::vector<char*> utf8_argv;
  for (auto& argument : arguments) utf8_argv.push_back(argument.data());
  utf8_argv.push_back(nullptr);
  vellumar::CommandLine line;
  try {
    // Only the window remembers settings: a headless run gives the same files on every machine.
    const int utf8_argc = static_cast<int>(arguments.size());
    const vellumar::CommandLine settings = vellumar::AsksForTheWindow(utf8_argc, utf8_argv.data())
                                               ? vellumar::LoadSettings()
                                               : vellumar::CommandLine{};
    line = vellumar::ReadCommandLine(utf8_argc, utf8_argv.data(), settings);
  } catch (const vellumar::CommandLineError& error) {
    vellumar::AttachParentConsole();
    return vellumar::RefuseCommandLine(error);
  }
  // A run without a window prints on the console it was started from, if any; the window's run
  // keeps none, so that closing that console never ends the window.
  if (line.run != vellumar::RunKind::kWindow) vellumar::AttachParentConsole();
  switch (line.run) {
    case vellumar::RunKind::kHelp:
      return vellumar::PrintToStdout(UsageHere());
    case vellumar::RunKind::kVersion:
      return vellumar::PrintToStdout(vellumar::VersionText());
    case vellumar::RunKind::kGuide:
      return vellumar::OpenGuide();
    case vellumar::RunKind::kHeadless:
      return vellumar::HeadlessMain(line);
    case vellumar::RunKind::kWindow:
      break;
  }
  return RunWindow(line);
}
