// The desktop program: the window host's entry that main calls with the command line it read.
#pragma once

#include "shell/command_line.h"

namespace vellumar {

// The program in a window with the window's options of `line`: returns the process exit
// status (1 when no window can be opened, 2 for a key record that cannot be written, otherwise
// the program's own).
int SdlMain(const CommandLine& line);

}  // namespace vellumar
