// The output writer's temporary names: who made one, and the clean-up that removes those whose
// maker is no longer running. Reachable apart from the writer for the tests that plant such names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar::output_file_internal {

// The process that made a temporary name. `start` is its start time in clock ticks since boot,
// which tells a reused process id apart; 0 where the system could not say.
struct TemporaryOwner {
  pid_t pid = 0;
  std::uint64_t start = 0;
  friend bool operator==(const TemporaryOwner&, const TemporaryOwner&) = default;
};

// This process, as its temporary names carry it.
[[nodiscard]] TemporaryOwner ThisProcess();

// The start time of a process, and whether it is still running (not ended and waiting to be
// reaped); nullopt where the system cannot say (no such process, or no /proc).
struct ProcessState {
  std::uint64_t start = 0;
  bool running = false;
};
[[nodiscard]] std::optional<ProcessState> StateOfProcess(pid_t pid);

// ".vellumar-<pid>-<start>-<12 hex digits>.tmp"; `random` gives the digits.
[[nodiscard]] std::string TemporaryName(TemporaryOwner owner, std::uint64_t random);

// The owner a name of that form carries; nullopt for every other name.
[[nodiscard]] std::optional<TemporaryOwner> OwnerOfTemporaryName(std::string_view name);

// Removes, from the folder open as `dir`, every temporary name of the writer whose maker is no
// longer running: only regular files of this user with a single name that no writer holds
// locked. Returns how many it removed.
int RemoveAbandonedTemporaries(int dir);

}  // namespace vellumar::output_file_internal
