// A monotone priority queue over 32-bit keys: every key pushed is at least
// the last key popped, as in Dijkstra-style explorations with non-negative
// costs. Items sit in 33 buckets by the highest bit in which their key
// differs from the last popped key; a pop that finds bucket 0 empty
// redistributes the first non-empty bucket. Push is O(1), pop amortized
// O(32); buffers are kept across clear(), so a reused heap allocates nothing.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace search {

template <class Value>
class RadixHeap {
 public:
  void push(uint32_t key, Value v) {
    assert(key >= last_);
    buckets_[bucket(key)].emplace_back(key, v);
    ++size_;
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }

  // The item with the least key; ties in no set order.
  std::pair<uint32_t, Value> pop() {
    assert(size_ > 0);
    if (buckets_[0].empty()) {
      int i = 1;
      while (buckets_[i].empty()) ++i;
      uint32_t least = buckets_[i][0].first;
      for (const auto& item : buckets_[i]) least = item.first < least ? item.first : least;
      last_ = least;
      for (const auto& item : buckets_[i]) buckets_[bucket(item.first)].push_back(item);
      buckets_[i].clear();
    }
    const auto item = buckets_[0].back();
    buckets_[0].pop_back();
    --size_;
    return item;
  }

  size_t bytes() const {
    size_t b = 0;
    for (const auto& bucket : buckets_) b += bucket.capacity() * sizeof(bucket[0]);
    return b;
  }

  void clear() {
    for (auto& b : buckets_) b.clear();
    size_ = 0;
    last_ = 0;
  }

 private:
  int bucket(uint32_t key) const { return key == last_ ? 0 : 32 - __builtin_clz(key ^ last_); }

  std::vector<std::pair<uint32_t, Value>> buckets_[33];
  size_t size_ = 0;
  uint32_t last_ = 0;
};

}  // namespace search
