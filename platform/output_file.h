// The one way every output file of the program is written: reports, screens, sound logs, key
// records.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellumar {

// How a successful write reached the file.
enum class OutputWay {
  kReplaced,  // a complete new file renamed over the old one (or given the new name)
  kInPlace,   // the existing file emptied and overwritten, because replacing it would lose
              // something the user has: its other hard links, its owner, a directory we may
              // not write to
  kDirect,    // a device or a pipe, written as it is
};

struct OutputResult {
  int error = 0;  // 0 on success, else the errno of the step that failed
  OutputWay way = OutputWay::kReplaced;
  [[nodiscard]] bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
};

// Writes `bytes` as the whole content of the file that `path` names (a symbolic link stands for
// the file it leads to).
// - A regular file, new or existing, is written beside its place and appears there only once it
//   is complete: an old file stays whole when the write fails, and a kill leaves no temporary
//   file where the system can make an unnamed one. Mode and, where the process may, owner and
//   group of an old file are kept.
// - Where that replace would lose what the user has (see kInPlace), the file is written in place.
// - A device or a FIFO is written directly; a FIFO nobody reads is refused at once, not waited on.
// - Nothing the program did not create is ever removed, whatever fails.
[[nodiscard]] OutputResult WriteOutputFile(const std::filesystem::path& path,
                                           std::string_view bytes);

// The system's text for an error of WriteOutputFile.
[[nodiscard]] std::string OutputErrorText(int error);

}  // namespace vellumar
