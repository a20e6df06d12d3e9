// Recording a window session's keys as a key script that the headless run replays.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/key_code.h"

namespace vellumar {

// Writes each key as it arrives, as `wait:MS TOKEN`: MS is the time from the moment the key
// before it was read to the key's arrival (0 when that key was still waiting), which is how the
// headless run times its items. The first line names the seed.
class KeyRecorder {
 public:
  KeyRecorder(std::ostream& out, std::uint32_t seed);

  // A key went into the type-ahead queue at `now_ms` on the program's clock.
  void KeyArrived(KeyCode key, std::uint64_t now_ms);
  // The program took the oldest recorded key out of the queue.
  void KeyConsumed(std::uint64_t now_ms);
  // The session ends; `how` is written as a closing comment.
  void Finish(const std::string& how);

 private:
  std::ostream& out_;
  std::uint64_t arrived_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t last_consumed_ms_ = 0;  // the program's start stands before the first key
};

}  // namespace vellumar
