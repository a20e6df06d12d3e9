// The heap budget: exact fits, one byte too many, and bytes coming back.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/run_time_failure.h"

namespace vellumar {
namespace {

bool Fails203(Heap& heap, std::size_t size) {
  try {
    HeapBlock block = heap.Allocate(size);
  } catch (const RunTimeFailure& failure) {
    return failure.number() == FailureNumber::kHeapOverflow;
  }
  return false;
}

TEST(Heap, TheExactLimitFitsAndOneByteMoreIsFailure203) {
  Heap heap(64734);
  {
    HeapBlock block = heap.Allocate(64734);
    EXPECT_EQ(block.size(), 64734u);
    EXPECT_FALSE(block.empty());
    EXPECT_EQ(heap.in_use(), 64734u);
    EXPECT_TRUE(Fails203(heap, 1));
    EXPECT_EQ(heap.in_use(), 64734u) << "a failed request takes nothing";
  }
  EXPECT_EQ(heap.in_use(), 0u);
  EXPECT_TRUE(Fails203(heap, 64735));
  EXPECT_TRUE(Fails203(heap, static_cast<std::size_t>(-1)));
  EXPECT_EQ(heap.in_use(), 0u);

  HeapBlock a = heap.Allocate(30000);
  HeapBlock b = heap.Allocate(34734);
  EXPECT_TRUE(Fails203(heap, 1));
  a.Release();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(heap.in_use(), 34734u);
  HeapBlock c = heap.Allocate(30000);
  EXPECT_EQ(heap.in_use(), 64734u);
}

TEST(Heap, BlocksGiveTheirBytesBackOnceWhetherMovedReleasedOrDestroyed) {
  Heap heap(100);
  HeapBlock a = heap.Allocate(60);
  HeapBlock moved = std::move(a);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(heap.in_use(), 60u);
  a.Release();  // releasing a moved-from block gives nothing back twice
  EXPECT_EQ(heap.in_use(), 60u);

  HeapBlock b = heap.Allocate(40);
  moved = std::move(b);  // the 60 bytes go back, the 40 stay in use
  EXPECT_EQ(heap.in_use(), 40u);
  EXPECT_EQ(moved.size(), 40u);
  moved.Release();
  moved.Release();
  EXPECT_EQ(heap.in_use(), 0u);
}

TEST(Heap, WithoutALimitLargeRequestsSucceed) {
  Heap heap;
  HeapBlock block = heap.Allocate(10'000'000);
  EXPECT_EQ(heap.in_use(), 10'000'000u);
}

TEST(Heap, ABlockTheMachineCannotGiveIsFailure203AndCostsNothing) {
  // No limit of our own: the request fails in the machine's memory (no address space is that
  // large), and must come back as the program's heap overflow, not end the process.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports an impossible request instead of returning null";
#endif
  Heap heap;
  EXPECT_TRUE(Fails203(heap, std::size_t{1} << 62));
  EXPECT_EQ(heap.in_use(), 0u);
  HeapBlock block = heap.Allocate(16);
  EXPECT_EQ(block.size(), 16u);
  for (std::size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block.data()[i], 0) << i;
}

}  // namespace
}  // namespace vellumar
