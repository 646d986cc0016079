/*
 * Stores packed states in segments and finds them again by linear probing. An insert hashes the
 * state, walks the slots until an equal state or an empty slot turns up, and appends a copy only
 * in the second case. Ids count up from 0 in insertion order, so an id alone gives segment and
 * offset. States are never removed, which is why a probe may stop at the first empty slot.
 */
#include "search/state_registry.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace search {

namespace {

// Segments of about 4 MiB: small against the memory limit, large enough that
// the segment table stays short.
constexpr size_t kSegmentBytes = size_t{4} << 20;

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

StateRegistry::StateRegistry(size_t words_per_state)
    : words_(std::max<size_t>(words_per_state, 1)),
      per_segment_(std::max<size_t>(kSegmentBytes / (words_ * sizeof(Word)), 1)),
      slots_(1024, 0),
      mask_(1023) {}

uint64_t StateRegistry::hash(const Word* s) const {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ words_;
  for (size_t i = 0; i < words_; ++i) h = (h ^ s[i]) * 0x9fb21c651e98df25ULL + (h >> 29);
  return mix(h);
}

StateId StateRegistry::insert(const Word* s, bool& inserted) {
  const uint64_t h = hash(s);
  // The tag is the upper half of the hash while probing starts from its low bits, so states that
  // collide in a slot mostly differ in tag and skip the comparison.
  const uint64_t tag = h & 0xffffffff00000000ULL;
  for (size_t i = h & mask_;; i = (i + 1) & mask_) {
    const uint64_t slot = slots_[i];
    if (slot == 0) break;
    if ((slot & 0xffffffff00000000ULL) == tag) {
      const StateId id = static_cast<StateId>((slot & 0xffffffffu) - 1);
      if (std::memcmp(get(id), s, words_ * sizeof(Word)) == 0) {
        inserted = false;
        return id;
      }
    }
  }
  // Ids stop below kNone, so kNone never names a state and id + 1 fits the low 32 bits of a slot.
  if (size_ >= kNone - 1) throw std::length_error("too many states");
  // With 1024 slots the 717th state doubles the table, since 7170 > 7168. Growth changes mask_, so
  // the free slot must be searched anew below.
  if ((size_ + 1) * 10 > slots_.size() * 7) grow_table();
  const StateId id = static_cast<StateId>(size_);
  if (id % per_segment_ == 0 && id / per_segment_ == segments_.size())
    segments_.push_back(std::make_unique_for_overwrite<Word[]>(per_segment_ * words_));
  std::memcpy(segments_[id / per_segment_].get() + size_t(id % per_segment_) * words_, s, words_ * sizeof(Word));
  size_t i = h & mask_;
  while (slots_[i] != 0) i = (i + 1) & mask_;
  slots_[i] = tag | (uint64_t{id} + 1);
  ++size_;
  inserted = true;
  return id;
}

void StateRegistry::grow_table() {
  // Rehashing needs the full hash, which the slots keep only the top half of:
  // recompute it from the stored states.
  std::vector<uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    const StateId id = static_cast<StateId>((slot & 0xffffffffu) - 1);
    size_t i = hash(get(id)) & mask_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    // The slot moves unchanged because neither tag nor id depends on the table size.
    slots_[i] = slot;
  }
}

}  // namespace search
