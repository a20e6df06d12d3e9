// The orderly end of the program, reachable from any depth.
#pragma once

#include "platform/platform.h"

namespace vellumar {

// Thrown to end the program; the entry turns it into the exit status.
struct ProgramExit {
  int status = 0;
};

// The application shell owns the quit, but WaitKey at the bottom of the key layer calls it, and
// it needs nothing but the platform services: it sits here so that every call runs downwards.
// Leaves graphics mode, writes the farewell line and ends with status 0, without closing
// whatever window is open.
[[noreturn]] void QuitProgram(Platform& platform);

}  // namespace vellumar
