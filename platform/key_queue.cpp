// The type-ahead ring.
#include "platform/key_queue.h"

namespace vellumar {

bool KeyQueue::Push(KeyCode key) {
  if (count_ == kCapacity) return false;
  // Wraps past the end: head_ 13 and count_ 4 give slot 2.
  ring_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

KeyCode KeyQueue::Pop() {
  const KeyCode key = ring_[head_];
  // The popped word stays in its slot until Push overwrites it.
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

}  // namespace vellumar
