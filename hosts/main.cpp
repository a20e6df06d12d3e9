// The vellumar executable: the window, or the headless run with --headless; -h/--help and
// -V/--version.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/install_paths.h"
#ifdef VELLUMAR_WITH_SDL
#include <dlfcn.h>
#endif

namespace {

constexpr int kBadCommandLineStatus = 2;

#ifdef VELLUMAR_WITH_SDL
constexpr const char* kWindowModuleName = "libvellumar_window.so";
constexpr const char* kWindowEntryName = "VellumarWindowMain";
using WindowEntry = int (*)(int, char**);

// The window host is loaded only now, beside the executable first, then from the module
// directory of the installed tree, so that a headless run never loads the display and sound
// libraries.
int RunWindow(int argc, char** argv) {
  std::string errors;
  for (const auto& dir : vellumar::WindowModuleDirs()) {
    const std::filesystem::path path = dir / kWindowModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      errors += std::string("\n  ") + dlerror();
      continue;
    }
    if (auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName))) {
      return entry(argc, argv);
    }
    errors += "\n  " + path.string() + ": no window entry";
  }
  std::cerr << "vellumar: the window host could not be loaded:" << errors
            << "\nvellumar: the program still runs without a window with --headless\n";
  return 1;
}
#endif

bool IsHelp(std::string_view arg) {
  return arg == "-h" || arg == "--help";
}

bool IsVersion(std::string_view arg) {
  return arg == "-V" || arg == "--version";
}

}  // namespace

// Changed from the DOS version: it took no command line; ours takes --headless and its options,
// --help, --version and the window's options, and without any opens the window, as the DOS
// program started straight away.
int main(int argc, char** argv) {
  if (argc == 2 && IsHelp(argv[1])) {
    std::cout << vellumar::UsageText() << std::flush;
    return 0;
  }
  if (argc == 2 && IsVersion(argv[1])) {
    std::cout << vellumar::VersionText() << std::flush;
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--headless") return vellumar::HeadlessMain(argc, argv);
  }
  for (int i = 1; i < argc; ++i) {
    if (IsHelp(argv[i]) || IsVersion(argv[i])) {
      std::cerr << "vellumar: " << argv[i] << " is given alone (see vellumar --help)\n";
      return kBadCommandLineStatus;
    }
  }
#ifdef VELLUMAR_WITH_SDL
  return RunWindow(argc, argv);
#else
  std::cerr << "vellumar: this build has no window; run it with --headless (see vellumar --help)\n";
  return 1;
#endif
}
