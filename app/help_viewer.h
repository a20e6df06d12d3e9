// The help window: the first lines of readme.txt.
#pragma once

#include <cstddef>
#include <istream>
#include <vector>

#include "app/program_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace vellumar {

inline constexpr std::size_t kHelpLineCount = 14;

// The first `max_lines` lines of a help text as the window shows them: CR or CR LF ends a line
// (a lone LF is an ordinary byte), Ctrl-Z or the end of the stream ends the text, and a line
// keeps its first 255 bytes, the rest of it being skipped. The stream is left after the last line
// (reads go ahead in blocks and seek back); no more than the first 8 MiB are looked at.
[[nodiscard]] std::vector<Text> ReadHelpLines(std::istream& in, std::size_t max_lines);

void ShowHelp(Platform& platform, ProgramState& state);

}  // namespace vellumar
