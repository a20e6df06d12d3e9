// The heap budget and its blocks.
#include "platform/heap.h"

#include <utility>

#include "platform/run_time_failure.h"

namespace vellumar {

HeapBlock::HeapBlock(HeapBlock&& other) noexcept
    : heap_(std::exchange(other.heap_, nullptr)),
      bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)) {}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
  if (this != &other) {
    Release();
    heap_ = std::exchange(other.heap_, nullptr);
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

HeapBlock::~HeapBlock() {
  Release();
}

void HeapBlock::Release() {
  if (heap_ == nullptr) return;
  heap_->in_use_ -= size_;
  heap_ = nullptr;
  bytes_.reset();
  size_ = 0;
}

HeapBlock Heap::Allocate(std::size_t size) {
  if (limit_ && (size > *limit_ || in_use_ > *limit_ - size)) {
    RaiseFailure(FailureNumber::kHeapOverflow);
  }
  // Taken from the C heap, not through operator new: a block the machine cannot give is the
  // program's own heap overflow, as under DOS, not the out-of-memory end of the process.
  auto* bytes = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  if (bytes == nullptr) RaiseFailure(FailureNumber::kHeapOverflow);
  in_use_ += size;
  return HeapBlock(this, bytes, size);
}

}  // namespace vellumar
