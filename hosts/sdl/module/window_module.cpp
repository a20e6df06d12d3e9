// The window host as a loadable module: main loads it only when a window is wanted, so that a
// headless run starts without the display and sound libraries.
#include "hosts/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) int VellumarWindowMain(
    const vellumar::CommandLine& line) {
  return vellumar::SdlMain(line);
}
