// The output writer's temporary names and the clean-up that removes those a killed writer left,
// reachable apart from the writer for the tests that plant such names.
#pragma once

#include <string>
#include <string_view>

namespace vellumar::output_file_internal {

// A file being put in place has one of a few fixed names in its folder, for the moment of its
// last steps, so that the next write finds what a kill left by looking at those names alone
// instead of listing the folder. A writer holds the folder locked shared (`flock`) for as long as
// it has such a name there.
constexpr int kTemporarySlots = 8;

// ".vellumar-<slot>.tmp", for a slot from 0 to kTemporarySlots - 1.
[[nodiscard]] std::string TemporarySlotName(int slot);

// Removes from the folder open as `dir` what a killed writer left under those names, where no
// writer is at work there (the folder's exclusive lock can be had at once): only regular files of
// this user with a single name, judged on the open file, and never `target`, the name about to be
// written (a user may call a file anything). Returns how many it removed.
int RemoveAbandonedTemporaries(int dir, std::string_view target);

}  // namespace vellumar::output_file_internal
