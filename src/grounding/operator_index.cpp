#include "grounding/operator_index.h"

#include <algorithm>
#include <cstdint>

#include "grounding/reachability.h"
#include "grounding/run_state.h"

namespace {

// The slots of grounded_schema_t::parameters_.
constexpr int PARAM_SLOTS = 20;

// Index of grounded_schema by parameter sequence, so that instances found
// again are recognised, and grounded_schema stays free of duplicates.
// A slot keeps 32 bits of the hash, which place it as well: a probe reads
// the operator only when they agree, and growing rehashes from the slots.
// Sequences differing only in the low bits of their last entry share the
// upper hash bits, so they sit side by side: the enumeration grounds such
// runs one after another, and they touch a cache line or two instead of a
// line each.
struct grounded_slot_t {
  uint32_t hash;
  int position;  // in grounded_schema + 1; 0 = free
};

struct OperatorIndexState {
  std::vector<grounded_slot_t> groundedIndex;
  size_t groundedIndexed = 0;
  // Operators in grounded_schema the index has accounted for (indexed or
  // known to need no check); a list changed behind its back is indexed anew.
  size_t groundedSeen = 0;
  // Per schema: its bindings can only be new, so they skip the index.
  std::vector<char> groundedUnique;
};
OperatorIndexState state;
auto& groundedIndex = state.groundedIndex;
auto& groundedIndexed = state.groundedIndexed;
auto& groundedSeen = state.groundedSeen;
auto& groundedUnique = state.groundedUnique;


int sequenceLength(const int* params) {
  int n = 0;
  while (n < PARAM_SLOTS && params[n] != -1) ++n;
  return n;
}

constexpr uint32_t RUN_BITS = 3;
constexpr uint32_t RUN_MASK = (1u << RUN_BITS) - 1;

uint32_t sequenceHash(const int* params, int n) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < n; ++i) {
    uint32_t v = static_cast<uint32_t>(params[i]);
    h ^= i + 1 < n ? v : v >> RUN_BITS;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  uint32_t low = n > 0 ? static_cast<uint32_t>(params[n - 1]) & RUN_MASK : 0;
  return (static_cast<uint32_t>(h >> 32) & ~RUN_MASK) | low;
}

bool sameSequence(const grounded_schema_t& g, int schema, const int* params, int n) {
  if (g.schema_ != schema) return false;
  for (int i = 0; i < n; ++i)
    if (g.parameters_[i] != params[i]) return false;
  return n == PARAM_SLOTS || g.parameters_[n] == -1;
}

// Slot of the sequence (hash `h`): either holding it or the free slot where
// it goes. The index is never full.
size_t groundedSlot(const int* params, int n, int schema, uint32_t h) {
  size_t mask = groundedIndex.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const grounded_slot_t& slot = groundedIndex[i];
    if (slot.position == 0) return i;
    if (slot.hash == h && sameSequence(grounded_schema[static_cast<size_t>(slot.position) - 1], schema, params, n))
      return i;
  }
}

// Room for `count` sequences at half load at most, keeping those indexed.
void reserveGroundedIndex(size_t count) {
  if (2 * (count + 1) <= groundedIndex.size()) return;
  size_t size = 1024;
  while (2 * (count + 1) > size) size *= 2;
  std::vector<grounded_slot_t> old(size, grounded_slot_t{0, 0});
  old.swap(groundedIndex);
  size_t mask = size - 1;
  for (const grounded_slot_t& slot : old) {
    if (slot.position == 0) continue;
    size_t i = slot.hash & mask;
    while (groundedIndex[i].position != 0) i = (i + 1) & mask;
    groundedIndex[i] = slot;
  }
}

}  // namespace

void rebuildOperatorIndex(size_t count) {
  groundedIndex.clear();
  groundedIndexed = 0;
  groundedSeen = count;
  reserveGroundedIndex(count);
  for (size_t p = 0; p < count; ++p) {
    const grounded_schema_t& g = grounded_schema[p];
    int n = sequenceLength(g.parameters_);
    uint32_t h = sequenceHash(g.parameters_, n);
    size_t slot = groundedSlot(g.parameters_, n, g.schema_, h);
    if (groundedIndex[slot].position == 0) ++groundedIndexed;
    groundedIndex[slot] = {h, static_cast<int>(p) + 1};
  }
}

bool addGroundedOperator(const int* params, int schema) {
  // The index is dropped after each fixpoint, and the list may have been
  // filled or emptied without it.
  if (groundedSeen != grounded_schema.size()) rebuildOperatorIndex(grounded_schema.size());
  grounded_schema_t g;
  if (static_cast<size_t>(schema) < groundedUnique.size() && groundedUnique[static_cast<size_t>(schema)]) {
    g.schema_ = schema;
    std::copy(params, params + PARAM_SLOTS, g.parameters_);
    grounded_schema.push_back(g);
    ++groundedSeen;
    return true;
  }
  reserveGroundedIndex(groundedIndexed + 1);
  int n = sequenceLength(params);
  uint32_t h = sequenceHash(params, n);
  grounded_slot_t& slot = groundedIndex[groundedSlot(params, n, schema, h)];
  if (slot.position != 0) return false;
  g.schema_ = schema;
  std::copy(params, params + PARAM_SLOTS, g.parameters_);
  grounded_schema.push_back(g);
  slot = {h, static_cast<int>(grounded_schema.size())};
  ++groundedIndexed;
  ++groundedSeen;
  return true;
}

void setOperatorsUnique(std::vector<char> unique) { groundedUnique = std::move(unique); }

void clearOperatorIndex(bool release) {
  if (release)
    std::vector<grounded_slot_t>().swap(groundedIndex);
  else
    groundedIndex.clear();
  groundedIndexed = 0;
  groundedSeen = 0;
}

void reset_operator_index_state() { state = OperatorIndexState{}; }
