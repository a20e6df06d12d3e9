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

// The first `max_lines` lines of a help text as the window shows them, in code page 866: CR LF,
// CR or LF ends a line, Ctrl-Z or the end of the stream ends the text, and a line keeps its first
// 255 letters, the rest of it being skipped. A text in UTF-8 (with letters beyond ASCII that the
// code page has) is shown in the same letters; any other is taken byte for byte as code page 866.
// The stream is left after the last line (reads go ahead in blocks and seek back); no more than
// the first 8 MiB are looked at.
[[nodiscard]] std::vector<Text> ReadHelpLines(std::istream& in, std::size_t max_lines);

void ShowHelp(Platform& platform, ProgramState& state);

}  // namespace vellumar
