// The program's heap: a byte budget for the screen captures, so that running out is a real path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vellumar {

class Heap;

// One block taken from the heap; its bytes go back to the heap when the block is destroyed.
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(HeapBlock&& other) noexcept;
  HeapBlock& operator=(HeapBlock&& other) noexcept;
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  ~HeapBlock();

  [[nodiscard]] bool empty() const { return heap_ == nullptr; }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] std::uint8_t* data() { return bytes_.data(); }
  [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
  // Gives the bytes back to the heap now.
  void Release();

 private:
  friend class Heap;
  HeapBlock(Heap* heap, std::size_t size) : heap_(heap), bytes_(size) {}
  Heap* heap_ = nullptr;
  std::vector<std::uint8_t> bytes_;
};

class Heap {
 public:
  // No limit means the budget is unlimited.
  explicit Heap(std::optional<std::size_t> limit = std::nullopt) : limit_(limit) {}
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Takes `size` bytes; a request beyond the budget raises failure 203.
  [[nodiscard]] HeapBlock Allocate(std::size_t size);
  [[nodiscard]] std::size_t in_use() const { return in_use_; }

 private:
  friend class HeapBlock;
  std::optional<std::size_t> limit_;
  std::size_t in_use_ = 0;
};

}  // namespace vellumar
