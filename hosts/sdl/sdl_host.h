// The desktop program: its command line, and the window host's entry that main calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shell/scale.h"

namespace vellumar {

struct SdlOptions {
  std::optional<std::uint32_t> seed;       // none: the window picks one from the clock
  std::optional<std::string> record_path;  // write the session's keys there as a key script
  ScaleMode scale;                         // --scale integer|fit|N; by default integer from 2x
};

// Reads the window's options from argv as main received it (argv[0] the program); a bad
// command line gives the message to show instead.
[[nodiscard]] std::variant<SdlOptions, std::string> ParseSdlOptions(int argc, char** argv);

// The program in a window: returns the process exit status (1 when no window can be opened,
// 2 for a bad command line, otherwise the program's own).
int SdlMain(int argc, char** argv);

}  // namespace vellumar
