// The vellumar executable: the window, or the headless run with --headless; --help and --version.
#include <cstdio>
#include <iostream>
#include <string_view>

#include "hosts/headless/headless_host.h"
#ifdef VELLUMAR_WITH_SDL
#include "hosts/sdl/sdl_host.h"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--headless") return vellumar::HeadlessMain(argc, argv);
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << vellumar::UsageText() << std::flush;
      return 0;
    }
    if (arg == "--version") {
      std::cout << vellumar::VersionText() << std::flush;
      return 0;
    }
  }
#ifdef VELLUMAR_WITH_SDL
  return vellumar::SdlMain(argc, argv);
#else
  std::cerr << "vellumar: this build has no window; run it with --headless (see vellumar --help)\n";
  return 1;
#endif
}
