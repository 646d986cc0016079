// The process heap: settings for large translations, and pages made present
// in batches ahead of the allocations that will use them.
#pragma once
#include <cstddef>

// Sets up the heap; call once, first thing in main.
void configure_heap();

// Called with each block the allocator hands out: when the block reaches
// past the pages made present so far, the next stretch of the heap is made
// present in one call. A page fault taken one page at a time costs several
// times as much on some virtual machines.
inline char* heap_ready_end = nullptr;
void prefault_heap_slow(const void* block, std::size_t size);
inline void prefault_heap(const void* block, std::size_t size) {
  if (static_cast<const char*>(block) + size > heap_ready_end) prefault_heap_slow(block, size);
}
