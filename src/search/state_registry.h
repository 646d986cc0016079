// Packed states and the registry that stores each distinct state once.
//
// A state is one bit per atom in 64-bit words: ceil(n / 64) words. The
// registry keeps all states in one pool of fixed-size segments (no
// allocation per state, no copy when growing, stable addresses) and finds
// duplicates through an open-addressing table of 8-byte slots (32 bits of
// hash, 32 bits of state id) 35% to 70% full. A stored state thus costs its
// words plus 11 to 23 bytes of table; finding or inserting one costs a hash
// over its words and, on a hash match, a comparison.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/task.h"

namespace search {

using Word = uint64_t;
using StateId = uint32_t;

inline size_t words_for(size_t atoms) { return (atoms + 63) / 64; }
inline bool test(const Word* s, Atom p) { return (s[p >> 6] >> (p & 63)) & 1; }
inline void set_atom(Word* s, Atom p) { s[p >> 6] |= Word{1} << (p & 63); }
inline void clear_atom(Word* s, Atom p) { s[p >> 6] &= ~(Word{1} << (p & 63)); }
inline bool holds(const Word* s, AtomSpan pos, AtomSpan neg) {
  for (Atom p : pos)
    if (!test(s, p)) return false;
  for (Atom p : neg)
    if (test(s, p)) return false;
  return true;
}

// Calls f(p) for every true atom p of s, in increasing order.
template <class F>
void for_each_true(const Word* s, size_t words, F&& f) {
  for (size_t i = 0; i < words; ++i) {
    for (Word w = s[i]; w != 0; w &= w - 1) f(static_cast<Atom>(i * 64 + __builtin_ctzll(w)));
  }
}

class StateRegistry {
 public:
  static constexpr StateId kNone = 0xffffffffu;

  explicit StateRegistry(size_t words_per_state);

  // The id of the state equal to s, inserting a copy if it is new. `inserted`
  // tells which. Throws std::bad_alloc when memory runs out, std::length_error
  // past 2^32 - 1 states.
  StateId insert(const Word* s, bool& inserted);
  const Word* get(StateId id) const {
    return segments_[id / per_segment_].get() + size_t(id % per_segment_) * words_;
  }
  size_t size() const { return size_; }
  size_t words_per_state() const { return words_; }
  size_t bytes() const { return segments_.size() * per_segment_ * words_ * sizeof(Word) + slots_.size() * sizeof(Word); }

 private:
  uint64_t hash(const Word* s) const;
  void grow_table();

  size_t words_;
  size_t per_segment_;  // states per segment
  std::vector<std::unique_ptr<Word[]>> segments_;
  size_t size_ = 0;
  std::vector<uint64_t> slots_;  // 0 = empty, else (hash high bits << 32) | (id + 1)
  size_t mask_ = 0;
};

}  // namespace search
