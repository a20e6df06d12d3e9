// The help window: the first lines of readme.txt on a light grey panel until Esc.
#include "app/help_viewer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "input/key_table.h"
#include "input/keyboard.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"

namespace vellumar {

namespace {

constexpr const char* kHelpFileName = "readme.txt";
constexpr Cp866String kHelpTitle{u8"Информация"};
// The C of "Cправки" is the Latin letter, as on the main status line.
constexpr Cp866String kHelpStatus{u8" Для выхода из ~Cправки~ нажмите ~Esc~"};

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A';

// True when the stream stands at the end of the text: its end or a Ctrl-Z.
bool AtEndOfText(std::istream& in) {
  const auto next = in.peek();
  return next == std::char_traits<char>::eof() || next == kEndOfText;
}

Text ReadHelpLine(std::istream& in) {
  Text line;
  while (!AtEndOfText(in)) {
    const char c = static_cast<char>(in.get());
    if (c == kCarriageReturn) {
      if (in.peek() == kLineFeed) in.get();
      break;
    }
    // Kept as the DOS version did it: the rest of an over-long line is skipped, not wrapped.
    if (line.size() < kMaxTextLength) line += c;
  }
  return line;
}

}  // namespace

std::vector<Text> ReadHelpLines(std::istream& in, std::size_t max_lines) {
  std::vector<Text> lines;
  while (lines.size() < max_lines && !AtEndOfText(in)) lines.push_back(ReadHelpLine(in));
  return lines;
}

void ShowHelp(Platform& platform, ProgramState& state) {
  SaveScreenRect(platform, state);
  const Rect& window = kTextWindowRect;
  const Rect& panel = kTextPanelRect;
  DrawWindow(platform, state, window.left, window.top, window.right, window.bottom, kHelpTitle,
             kHelpStatus);
  DrawSunkenBox(platform.graphics(), panel.left, panel.top, panel.right, panel.bottom, kLightGrey,
                kWhite, kDarkGrey);
  {
    // A missing or unreadable file simply leaves the panel empty. Changed from the DOS version:
    // only a regular file is read, as a pipe of that name would wait for a writer, and a device
    // may never reach a line end.
    std::ifstream file;
    const std::filesystem::path help_file = platform.LocateDataFile(kHelpFileName);
    std::error_code error;
    if (std::filesystem::is_regular_file(help_file, error)) file.open(help_file, std::ios::binary);
    const std::vector<Text> lines = ReadHelpLines(file, kHelpLineCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Kept as the DOS version did it: long lines run over the panel's edge; the screen clips.
      DrawMarkedText(platform.screen(), kTextLineX, TextLineRow(i + 1), lines[i], state.font);
    }
  }
  do {
    WaitKey(platform, state.last_key);
  } while (state.last_key != kKeyEsc);
  RestoreScreenRect(platform, state);
  ShowStatus(platform, state, kMainMenuHint);
}

}  // namespace vellumar
