// The desktop program's entry: options, the window, the speaker and the run.
#include <iostream>

#include "hosts/sdl/sdl_host.h"

namespace vellumar {

std::variant<SdlOptions, std::string> ParseSdlOptions(int, char**) {
  return SdlOptions{};
}

int SdlMain(int, char**) {
  std::cerr << "vellumar: the window is not ready yet\n";
  return 1;
}

}  // namespace vellumar
