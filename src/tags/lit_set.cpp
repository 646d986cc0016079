/*
 * Insertion keeps a sorted vector until it passes a size threshold, then moves the literals to a
 * bitset. A non-empty bits_ marks that second form, and assign_sorted starts again from the
 * vector. words_ is shared by every set and sizes both the threshold and new bitsets.
 */
#include "tags/lit_set.h"

namespace t0c {

size_t LitSet::words_ = 1;

void LitSet::set_universe(unsigned natoms) { words_ = (2 * static_cast<size_t>(natoms) + 63) / 64 + 1; }

bool LitSet::insert(int l) {
  if (dense()) {
    const size_t p = pos(l);
    // A position past the last word lengthens this bitset instead of writing beyond its end.
    if (p / 64 >= bits_.size()) bits_.resize(p / 64 + 1, 0);
    uint64_t& word = bits_[p / 64];
    const uint64_t bit = uint64_t{1} << (p % 64);
    if (word & bit) return false;
    word |= bit;
    ++size_;
    return true;
  }
  auto it = std::lower_bound(sparse_.begin(), sparse_.end(), l);
  if (it != sparse_.end() && *it == l) return false;
  sparse_.insert(it, l);
  ++size_;
  // A bitset takes about as much room as a vector of words_ * 2 ints.
  if (sparse_.size() > std::max<size_t>(64, 2 * words_)) make_dense();
  return true;
}

void LitSet::assign_sorted(std::vector<int>&& sorted) {
  bits_.clear();
  sparse_ = std::move(sorted);
  size_ = sparse_.size();
  if (sparse_.size() > std::max<size_t>(64, 2 * words_)) make_dense();
}

void LitSet::make_dense() {
  bits_.assign(words_, 0);
  for (int l : sparse_) {
    const size_t p = pos(l);
    if (p / 64 >= bits_.size()) bits_.resize(p / 64 + 1, 0);
    bits_[p / 64] |= uint64_t{1} << (p % 64);
  }
  std::vector<int>().swap(sparse_);
}

}  // namespace t0c
