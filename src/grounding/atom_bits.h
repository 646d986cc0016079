// Sets of atom numbers as bit masks: one bit per atom, so the masks of
// large instances stay in cache. A test or a set costs a shift and a load;
// a mask grows to the largest atom set, doubling.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class AtomBits {
 public:
  bool test(int a) const {
    const size_t w = static_cast<size_t>(a) >> 6;
    return a >= 0 && w < words_.size() && (words_[w] >> (a & 63) & 1);
  }
  void set(int a) {
    const size_t w = static_cast<size_t>(a) >> 6;
    if (w >= words_.size()) words_.resize(std::max(w + 1, 2 * words_.size()), 0);
    words_[w] |= uint64_t{1} << (a & 63);
  }
  // Every bit clear, keeping the room.
  void reset() { std::fill(words_.begin(), words_.end(), 0); }
  void clear() { words_.clear(); }
  void release() { std::vector<uint64_t>().swap(words_); }
  const std::vector<uint64_t>& words() const { return words_; }

 private:
  std::vector<uint64_t> words_;
};

// Calls f(a) for every atom a of the words, in ascending order.
template <typename F>
void forEachBit(const std::vector<uint64_t>& words, F f) {
  for (size_t w = 0; w < words.size(); ++w)
    for (uint64_t bits = words[w]; bits; bits &= bits - 1)
      f(static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
}
