// The heap budget and its blocks.
#include "platform/heap.h"

#include <utility>

#include "platform/run_time_failure.h"

namespace vellumar {

HeapBlock::HeapBlock(HeapBlock&& other) noexcept
    : heap_(std::exchange(other.heap_, nullptr)), bytes_(std::move(other.bytes_)) {}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
  if (this != &other) {
    Release();
    heap_ = std::exchange(other.heap_, nullptr);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

HeapBlock::~HeapBlock() {
  Release();
}

void HeapBlock::Release() {
  if (heap_ == nullptr) return;
  heap_->in_use_ -= bytes_.size();
  heap_ = nullptr;
  bytes_.clear();
  bytes_.shrink_to_fit();
}

HeapBlock Heap::Allocate(std::size_t size) {
  if (limit_ && (size > *limit_ || in_use_ > *limit_ - size)) {
    RaiseFailure(FailureNumber::kHeapOverflow);
  }
  in_use_ += size;
  return HeapBlock(this, size);
}

}  // namespace vellumar
