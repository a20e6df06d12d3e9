// The BIOS type-ahead queue: a ring of 15 key words in typing order, filled by the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/key_code.h"

namespace vellumar {

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Appends a word; a full queue drops it, as the BIOS does (and beeps).
  bool Push(KeyCode key);
  // Removes and returns the oldest word; the queue must not be empty.
  KeyCode Pop();
  // The oldest word without removing it, or kNoKey when the queue is empty.
  [[nodiscard]] KeyCode Peek() const { return count_ == 0 ? kNoKey : ring_[head_]; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] std::size_t size() const { return count_; }

 private:
  std::array<KeyCode, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace vellumar
