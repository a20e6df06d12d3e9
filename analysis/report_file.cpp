// Saving the analysis lines as a text file under the name the user types.
#include "analysis/report_file.h"

#include <string>

#include "platform/cp866.h"
#include "platform/output_file.h"
#include "platform/utf8_path.h"
#include "ui/dialogs.h"

namespace vellumar {

namespace {

constexpr Cp866String kFileNameTitle{u8"Имя файла для сохранения"};
constexpr Cp866String kSaveErrorTitle{u8"Ошибка"};
constexpr Cp866String kSaveErrorText{u8"Не могу сохранить файл!"};

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

namespace {

constexpr char kColourMarker = '~';

// A line as a reader of today's text files sees it: the letters in UTF-8, the markers that only
// colour it on the screen left out.
std::string Utf8ReportLine(const Text& line) {
  Text letters;
  for (const char c : line) {
    if (c != kColourMarker) letters += c;
  }
  return Cp866ToUtf8(letters);
}

}  // namespace

std::string ReportFileBytes(const ReportLines& lines, ReportEncoding encoding) {
  std::string bytes;
  for (const Text& line : lines) {
    bytes += encoding == ReportEncoding::kUtf8 ? Utf8ReportLine(line) : std::string(line);
    bytes += kLineEnd;
  }
  return bytes;
}

bool WriteReportFile(std::string_view cp866_name, std::string_view bytes) {
  // Changed from the DOS version: the name is a path of this system, and one that cannot name a
  // file is a failed save; a byte 0 (an arrow typed into the name) would cut it short.
  if (cp866_name.empty() || cp866_name.find('\0') != std::string_view::npos) return false;
  return WriteOutputFile(PathFromUtf8(Cp866ToUtf8(cp866_name)), bytes).ok();
}

void SaveReport(Platform& platform, PlotState& state, const ReportLines& lines) {
  Text name;
  do {
    name = InputLine(platform, state, kFileNameTitle);
  } while (name.empty());
  // Kept as the DOS version did it: the name is used as typed, without an extension or trimming.
  if (name.size() > kReportNameLength) name.resize(kReportNameLength);
  // Changed from the DOS version: the old file is replaced only by a complete new report, so a
  // full disk or a write error can no longer destroy it; only where a replace would lose the
  // file's other links, owner or place is it overwritten in place as before.
  const bool saved = WriteReportFile(name, ReportFileBytes(lines, platform.report_encoding()));
  // Changed from the DOS version: a failed save says so instead of passing for a good one.
  if (!saved) {
    ShowMessage(platform, state, kSaveErrorTitle, kSaveErrorText);
    return;
  }
  platform.NoteFileWritten(PathFromUtf8(Cp866ToUtf8(name)));
}

}  // namespace vellumar
