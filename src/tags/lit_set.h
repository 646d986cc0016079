// A set of literals over atoms 1..n that stays a sorted vector while small
// and becomes a bitset when dense: relevance relations range from a few
// literals per row on large problems to nearly all literals on dense ones.
#pragma once
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace t0c {

class LitSet {
 public:
  // Number of atoms of the universe; set before any set grows.
  static void set_universe(unsigned natoms);

  bool count(int l) const {
    if (!dense()) return std::binary_search(sparse_.begin(), sparse_.end(), l);
    const size_t p = pos(l);
    return p / 64 < bits_.size() && ((bits_[p / 64] >> (p % 64)) & 1) != 0;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when l was not in the set.
  bool insert(int l);
  // Makes the set hold exactly `sorted` (ascending, without repetitions).
  void assign_sorted(std::vector<int>&& sorted);

  // Adds every literal of `from`, calling added(l) for each new one. `from`
  // must not be this set.
  template <class F>
  bool add_all(const LitSet& from, F added) {
    bool changed = false;
    if (dense() && from.dense()) {
      if (bits_.size() < from.bits_.size()) bits_.resize(from.bits_.size(), 0);
      for (size_t w = 0; w < from.bits_.size(); ++w) {
        uint64_t fresh = from.bits_[w] & ~bits_[w];
        if (fresh == 0) continue;
        bits_[w] |= fresh;
        changed = true;
        while (fresh != 0) {
          const int b = __builtin_ctzll(fresh);
          fresh &= fresh - 1;
          ++size_;
          added(lit(w * 64 + static_cast<size_t>(b)));
        }
      }
      return changed;
    }
    from.for_each([&](int l) {
      if (insert(l)) {
        changed = true;
        added(l);
      }
      return true;
    });
    return changed;
  }

  // Calls f(l) in ascending order of l (negative literals first) until it
  // returns false; returns false when stopped.
  template <class F>
  bool for_each(F f) const {
    if (!dense()) {
      for (int l : sparse_)
        if (!f(l)) return false;
      return true;
    }
    // Negative literals: odd positions, from the largest atom down.
    for (size_t w = bits_.size(); w-- > 0;) {
      uint64_t odd = bits_[w] & 0xAAAAAAAAAAAAAAAAull;
      while (odd != 0) {
        const int b = 63 - __builtin_clzll(odd);
        odd &= ~(uint64_t{1} << b);
        if (!f(lit(w * 64 + static_cast<size_t>(b)))) return false;
      }
    }
    for (size_t w = 0; w < bits_.size(); ++w) {
      uint64_t even = bits_[w] & 0x5555555555555555ull;
      while (even != 0) {
        const int b = __builtin_ctzll(even);
        even &= even - 1;
        if (!f(lit(w * 64 + static_cast<size_t>(b)))) return false;
      }
    }
    return true;
  }

  std::set<int> to_set() const {
    std::set<int> out;
    for_each([&](int l) {
      out.insert(out.end(), l);
      return true;
    });
    return out;
  }

 private:
  static size_t pos(int l) { return l > 0 ? 2 * static_cast<size_t>(l - 1) : 2 * static_cast<size_t>(-l - 1) + 1; }
  static int lit(size_t p) { return (p & 1) ? -static_cast<int>(p / 2 + 1) : static_cast<int>(p / 2 + 1); }
  bool dense() const { return !bits_.empty(); }
  void make_dense();

  static size_t words_;
  std::vector<int> sparse_;
  std::vector<uint64_t> bits_;
  size_t size_ = 0;
};

}  // namespace t0c
