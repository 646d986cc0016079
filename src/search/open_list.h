// Open lists of deferred evaluation: an entry is a state and an action not
// yet applied to it, keyed by the state's heuristic value (8 bytes each).
//
// BucketOpenList pops the least key, first in first out among equal keys, so
// ties go by insertion order and runs repeat exactly. Buckets are kept in an
// ordered map of deques: a push or pop costs O(log #keys) to find the bucket,
// and a state's successors, which share a key, find it once.
//
// AlternatingOpenList takes turns between a list of all successors and one of
// the successors by preferred actions: each pop goes to the non-empty list
// popped least so far (ties to the first), and boost() gives the preferred
// list that many pops in a row, as when the search makes progress.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <span>

#include "search/state_registry.h"

namespace search {

struct OpenEntry {
  StateId state;
  uint32_t action;
};

class BucketOpenList {
 public:
  void push(int64_t key, StateId state, std::span<const uint32_t> actions) {
    if (actions.empty()) return;
    std::deque<OpenEntry>& b = buckets_[key];
    for (uint32_t a : actions) b.push_back({state, a});
    size_ += actions.size();
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  OpenEntry pop() {
    auto first = buckets_.begin();
    const OpenEntry e = first->second.front();
    first->second.pop_front();
    if (first->second.empty()) buckets_.erase(first);
    --size_;
    return e;
  }
  // Entries plus a node and a deque block per bucket.
  size_t bytes() const { return size_ * sizeof(OpenEntry) + buckets_.size() * 1024; }

 private:
  std::map<int64_t, std::deque<OpenEntry>> buckets_;
  size_t size_ = 0;
};

class AlternatingOpenList {
 public:
  BucketOpenList& all() { return lists_[0]; }
  BucketOpenList& preferred() { return lists_[1]; }
  bool empty() const { return lists_[0].empty() && lists_[1].empty(); }
  OpenEntry pop() {
    int i = lists_[0].empty() ? 1 : 0;
    if (i == 0 && !lists_[1].empty() && turns_[1] < turns_[0]) i = 1;
    ++turns_[i];
    return lists_[i].pop();
  }
  void boost(int64_t amount) { turns_[1] -= amount; }
  size_t bytes() const { return lists_[0].bytes() + lists_[1].bytes(); }

 private:
  BucketOpenList lists_[2];
  int64_t turns_[2] = {0, 0};
};

}  // namespace search
