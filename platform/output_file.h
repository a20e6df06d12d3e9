// The one way every output file of the program is written: reports, screens, sound logs, key
// records.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellumar {

// How a successful write reached the file.
enum class OutputWay {
  kReplaced,  // a complete new file put over the old one (or given the new name)
  kInPlace,   // the existing file overwritten where it stands, because replacing it would lose
              // something the user has: its other hard links, its owner, attributes that cannot
              // be copied, a directory we may not write to; also the new file that a dangling
              // link names, which the system makes as it follows the link
  kDirect,    // a device or a pipe, written as it is
};

struct OutputResult {
  int error = 0;    // 0 on success, else the errno of the step that failed; the old file is whole
  int warning = 0;  // on success, the errno of a step after the new content stood (a close that
                    // failed, an old name that could not be removed): worth saying, no failure
  OutputWay way = OutputWay::kReplaced;
  [[nodiscard]] bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
};

// Writes `bytes` as the whole content of the file that `path` names. The name is opened once and
// the system follows a symbolic link by its own rules (so a link that the system refuses to
// follow, like another user's link in a shared sticky folder, is refused here too); the open
// file decides what happens:
// - A regular file, new or existing, is written beside its place and appears there only once it
//   is complete: an old file stays whole when the write fails, mode, owner, group, ACL and other
//   extended attributes are kept, and what stands under the name at the last moment is replaced
//   only if it is still the file that was judged.
// - Where that replace would lose what the user has (see kInPlace), the file is written in
//   place, without emptying it first: the old content stays whole until the new is written, and
//   is put back when the write fails.
// - A kill never leaves a torn file. A replace (or a new file where the system has no unnamed
//   files) has, for its last steps, one of a few fixed temporary names beside the target; a kill
//   that cannot be held back (SIGKILL) in them leaves a whole file under that name, and the next
//   write into the folder removes it. The last steps of a write in place run to their end even
//   when the program is killed in them.
// - A device or a FIFO is written directly; a FIFO nobody reads is refused at once, not waited on.
// - Nothing the program did not create is ever removed, whatever fails.
[[nodiscard]] OutputResult WriteOutputFile(const std::filesystem::path& path,
                                           std::string_view bytes);

// The system's text for an error of WriteOutputFile.
[[nodiscard]] std::string OutputErrorText(int error);

}  // namespace vellumar
