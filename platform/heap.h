// The program's heap: a byte budget for the screen captures, so that running out is a real path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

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
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::uint8_t* data() { return bytes_.get(); }
  [[nodiscard]] const std::uint8_t* data() const { return bytes_.get(); }
  // Gives the bytes back to the heap now.
  void Release();

 private:
  friend class Heap;
  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  HeapBlock(Heap* heap, std::uint8_t* bytes, std::size_t size)
      : heap_(heap), bytes_(bytes), size_(size) {}
  Heap* heap_ = nullptr;
  std::unique_ptr<std::uint8_t[], FreeBytes> bytes_;
  std::size_t size_ = 0;
};

class Heap {
 public:
  // No limit means the budget is unlimited.
  explicit Heap(std::optional<std::size_t> limit = std::nullopt) : limit_(limit) {}
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Takes `size` bytes, zeroed; a request beyond the budget, or one that the machine's memory
  // cannot meet, raises failure 203.
  [[nodiscard]] HeapBlock Allocate(std::size_t size);
  [[nodiscard]] std::size_t in_use() const { return in_use_; }

 private:
  friend class HeapBlock;
  std::optional<std::size_t> limit_;
  std::size_t in_use_ = 0;
};

}  // namespace vellumar
