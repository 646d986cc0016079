#include "base/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr std::uintptr_t kPage = 4096;
// How far ahead of the last block the heap is made present: a sixteenth of
// what is in use, at most 2 MiB, so that pages made present but never used
// stay a small share of the peak.
constexpr std::size_t kMinAhead = 64 << 10;
constexpr std::size_t kMaxAhead = 2 << 20;

char* heap_start = nullptr;
bool prefault_on = false;

char* page_up(const char* p) {
  return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1));
}
char* page_down(const char* p) {
  return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1));
}

// Blocks too large for the heap are mapped on their own. The first half of
// one is made present: a vector that grows copies its old elements there at
// once, while its spare room may never be touched.
constexpr std::size_t kMappedBlock = 32 << 20;

// Pages come one fault at a time from now on.
void stop_prefault() {
  prefault_on = false;
  heap_ready_end = reinterpret_cast<char*>(~std::uintptr_t{0});
}

bool populate(char* from, char* to) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (madvise(from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE) == 0) return true;
#else
  (void)from;
  (void)to;
#endif
  // Not supported here (older kernels, other systems).
  stop_prefault();
  return false;
}

}  // namespace

void configure_heap() {
#if defined(__GLIBC__)
  // The heap grows in large steps and keeps its free top, and blocks up to
  // 32 MiB come from it: a translation frees and regrows large tables, and
  // a page handed back to the kernel costs a fault when touched again.
  // Pages of the free top that are never made present cost nothing.
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, kMappedBlock);
#endif
  // KOVRIN_PREFAULT=0 leaves every page to its own fault.
  const char* prefault = std::getenv("KOVRIN_PREFAULT");
  if (prefault != nullptr && std::strcmp(prefault, "0") == 0) {
    stop_prefault();
    return;
  }
  void* top = sbrk(0);
  if (top == reinterpret_cast<void*>(-1)) {
    stop_prefault();
    return;
  }
  heap_start = static_cast<char*>(top);
  heap_ready_end = page_up(heap_start);
  prefault_on = true;
}

void prefault_heap_slow(const void* block, std::size_t size) {
  if (!prefault_on) return;
  const char* first = static_cast<const char*>(block);
  const char* end = first + size;
  char* top = static_cast<char*>(sbrk(0));
  if (first < heap_start || end > top) {
    if (size >= kMappedBlock) {
      char* from = page_up(first);
      char* to = page_down(first + size / 2);
      if (from < to) populate(from, to);
    }
    return;
  }
  // The heap may have shrunk below what was made present.
  heap_ready_end = std::min(heap_ready_end, page_up(top));
  if (end <= heap_ready_end) return;
  // A whole block is made present, spare capacity included: a vector's
  // spare room is mostly filled later, and the few pages never used cost
  // less than the faults of those that are.
  const std::size_t ahead = std::clamp(static_cast<std::size_t>(end - heap_start) / 16, kMinAhead, kMaxAhead);
  char* to = std::min(page_up(end + std::min<std::size_t>(ahead, static_cast<std::size_t>(top - end))), page_up(top));
  if (populate(heap_ready_end, to)) heap_ready_end = to;
}
