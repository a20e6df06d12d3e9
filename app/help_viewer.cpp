// The help window: the first lines of readme.txt on a light grey panel until Esc.
#include "app/help_viewer.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "input/key_table.h"
#include "input/keyboard.h"
#include "platform/input_file.h"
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
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How the bytes of a help file stand for letters: the DOS program's code page, or UTF-8 as
// today's editors save a teacher's text.
enum class HelpEncoding { kCp866, kUtf8 };

bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsLineEnd(char c) {
  return c == kCarriageReturn || c == kLineFeed;
}

constexpr std::size_t kHelpBlockBytes = std::size_t{1} << 16;
// Changed from the DOS version: a help file is looked at no further than this. The lines shown
// lie within their first 14 × 255 bytes and line ends; what stands beyond this bound is taken as
// the end of the text, so that F1 answers at once even on a huge file without line ends.
constexpr std::size_t kMaxHelpBytesRead = std::size_t{8} << 20;

// The help text read in blocks; the stream is left just after the last byte used, as a reader
// byte by byte would leave it.
class HelpTextReader {
 public:
  HelpTextReader(std::istream& in, HelpEncoding encoding)
      : in_(in), start_(in.tellg()), encoding_(encoding), block_(kHelpBlockBytes) {}
  HelpTextReader(const HelpTextReader&) = delete;
  HelpTextReader& operator=(const HelpTextReader&) = delete;
  ~HelpTextReader() {
    if (start_ == std::streampos(-1)) return;
    in_.clear();
    in_.seekg(start_ + static_cast<std::streamoff>(used_));
  }

  // True when the text has ended: the end of the stream, a Ctrl-Z, or the bound on reading.
  bool AtEnd() {
    if (!Fill()) return true;
    return block_[pos_] == kEndOfText;
  }

  // One line's bytes as they stand in the file. A line keeps its first 255 letters: bytes in
  // code page 866, whole sequences in UTF-8.
  Text ReadLine() {
    Text line;
    std::size_t letters = 0;
    while (!AtEnd()) {
      if (letters == kMaxTextLength && !ContinuesLetter(block_[pos_])) {
        // Kept as the DOS version did it: the rest of an over-long line is skipped, not wrapped;
        // a block at a time.
        SkipToLineEndOrEndOfText();
        if (AtEnd()) break;
      }
      const char c = Take();
      // Changed from the DOS version: a lone LF (a file saved on Linux) or a lone CR ends a line
      // as CR LF does, rather than showing as a glyph inside one long line.
      if (c == kCarriageReturn) {
        if (!AtEnd() && block_[pos_] == kLineFeed) Take();
        break;
      }
      if (c == kLineFeed) break;
      line += c;
      if (!ContinuesLetter(c)) ++letters;
    }
    return line;
  }

 private:
  // Makes a byte available; false at the end of the stream or at the bound.
  bool Fill() {
    if (pos_ < size_) return true;
    if (used_ >= kMaxHelpBytesRead || !in_) return false;
    in_.read(block_.data(),
             static_cast<std::streamsize>(std::min(block_.size(), kMaxHelpBytesRead - used_)));
    size_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    return size_ > 0;
  }

  bool ContinuesLetter(char c) const {
    return encoding_ == HelpEncoding::kUtf8 && IsUtf8Continuation(c);
  }

  char Take() {
    ++used_;
    return block_[pos_++];
  }

  void SkipToLineEndOrEndOfText() {
    while (Fill()) {
      const auto begin = block_.begin() + static_cast<std::ptrdiff_t>(pos_);
      const auto end = block_.begin() + static_cast<std::ptrdiff_t>(size_);
      const auto stop =
          std::find_if(begin, end, [](char c) { return IsLineEnd(c) || c == kEndOfText; });
      const auto skipped = static_cast<std::size_t>(stop - begin);
      pos_ += skipped;
      used_ += skipped;
      if (stop != end) return;
    }
  }

  std::istream& in_;
  std::streampos start_;
  HelpEncoding encoding_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

}  // namespace

namespace {

std::vector<Text> ReadLinesAs(std::istream& in, std::size_t max_lines, HelpEncoding encoding) {
  std::vector<Text> lines;
  HelpTextReader reader(in, encoding);
  while (lines.size() < max_lines && !reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

// The lines read as UTF-8 in code page 866 letters; none unless they are UTF-8 with letters
// beyond ASCII, every one of which the code page has (else the file is taken for code page 866,
// as the DOS program took every file).
std::optional<std::vector<Text>> Utf8LinesInCp866(std::vector<Text> lines) {
  if (!lines.empty() && lines.front().starts_with(kUtf8ByteOrderMark)) {
    lines.front().erase(0, kUtf8ByteOrderMark.size());
  }
  bool beyond_ascii = false;
  for (Text& line : lines) {
    beyond_ascii = beyond_ascii || std::any_of(line.begin(), line.end(), [](char c) {
                     return static_cast<unsigned char>(c) >= 0x80;
                   });
    auto letters = Utf8ToCp866(line);
    if (!letters) return std::nullopt;
    line = std::move(*letters);
  }
  if (!beyond_ascii) return std::nullopt;
  return lines;
}

}  // namespace

std::vector<Text> ReadHelpLines(std::istream& in, std::size_t max_lines) {
  const std::streampos start = in.tellg();
  if (start != std::streampos(-1)) {
    // Changed from the DOS version: a help file saved as UTF-8 shows its letters; the lines are
    // read once as UTF-8 and, when they are not, read again from the start as code page 866.
    if (auto lines = Utf8LinesInCp866(ReadLinesAs(in, max_lines, HelpEncoding::kUtf8))) {
      return *std::move(lines);
    }
    in.clear();
    in.seekg(start);
  }
  return ReadLinesAs(in, max_lines, HelpEncoding::kCp866);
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
    // may never reach a line end. The name is opened once and the open file judged.
    InputFile file(platform.LocateDataFile(kHelpFileName));
    const std::vector<Text> lines = ReadHelpLines(file.stream(), kHelpLineCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Kept as the DOS version did it: long lines run over the panel's edge; the screen clips.
      DrawMarkedText(platform.screen(), kTextLineX, TextLineRow(i + 1), lines[i], state.font);
    }
    AnnounceWindow(platform, AnnouncementKind::kWindow, kHelpTitle,
                   std::vector<std::string_view>(lines.begin(), lines.end()), kHelpStatus);
  }
  do {
    WaitKey(platform, state.last_key);
  } while (state.last_key != kKeyEsc);
  RestoreScreenRect(platform, state);
  platform.Announce(AnnouncementKind::kClosed, kHelpTitle);
  ShowStatus(platform, state, kMainMenuHint);
}

}  // namespace vellumar
