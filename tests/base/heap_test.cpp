// Heap pages made present ahead of use: blocks are covered with room ahead,
// blocks mapped on their own by their first half, and the memory is usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/mman.h>
#include <vector>

#include "base/heap.h"

namespace {

bool resident(const void* p) {
  const long page = sysconf(_SC_PAGESIZE);
  void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(page - 1));
  unsigned char in = 0;
  EXPECT_EQ(mincore(start, static_cast<size_t>(page), &in), 0);
  return (in & 1) != 0;
}

void* allocate(size_t n) {
  void* p = std::malloc(n);
  prefault_heap(p, n);
  return p;
}

TEST(Heap, BlocksAreMadePresentAhead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not use the heap";
#endif
  configure_heap();
  std::vector<void*> blocks;
  // Enough small blocks to move well past the first stretch made present.
  for (int i = 0; i < 20000; ++i) blocks.push_back(allocate(48));
  char* last = static_cast<char*>(blocks.back());
  if (heap_ready_end == reinterpret_cast<char*>(~uintptr_t{0})) GTEST_SKIP() << "no MADV_POPULATE_WRITE here";
  // Blocks above the start of the heap's present stretch lie below its end.
  EXPECT_GE(heap_ready_end, last + 48);
  EXPECT_TRUE(resident(last + 48 + 4096));

  // A large block from the heap is present to its end; the heap beyond
  // the room ahead is not.
  const size_t big = 8 << 20;
  char* b = static_cast<char*>(allocate(big));
  ASSERT_GT(b, last);
  ASSERT_LT(b + big, static_cast<char*>(sbrk(0)));  // from the heap, not mapped alone
  EXPECT_TRUE(resident(b + big - 1));
  EXPECT_FALSE(resident(heap_ready_end + (4 << 20)));
  // A block too large for the heap: its first half is present, the spare
  // room of its second half is not.
  const size_t huge = 64 << 20;
  char* h = static_cast<char*>(allocate(huge));
  ASSERT_GT(h, static_cast<char*>(sbrk(0)));  // mapped on its own, above the heap
  EXPECT_TRUE(resident(h + huge / 4));
  EXPECT_FALSE(resident(h + huge / 2 + huge / 4));
  std::free(h);

  // Every block is usable.
  for (void* p : blocks) std::memset(p, 0xab, 48);
  std::memset(b, 1, big);
  EXPECT_EQ(static_cast<unsigned char*>(blocks[123])[47], 0xab);
  std::free(b);
  for (void* p : blocks) std::free(p);
}

// KOVRIN_PREFAULT=0 turns the pages made present ahead off; another value
// leaves them on. Each case runs in a child: the heap is set up once.
TEST(HeapDeathTest, PrefaultSwitch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not use the heap";
#endif
  const struct {
    const char* value;
    bool off;
  } cases[] = {{"0", true}, {"1", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EXIT(
        {
          setenv("KOVRIN_PREFAULT", c.value, 1);
          configure_heap();
          const bool off = heap_ready_end == reinterpret_cast<char*>(~uintptr_t{0});
          std::_Exit(off == c.off ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
