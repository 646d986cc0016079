// A sorted list of distinct numbers held through one pointer: the per-atom
// indexes have an entry for every atom of the translation, most of them
// empty, so an empty list costs one word and a filled one a single block.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

// Holds a null pointer while empty, otherwise one heap block: a header with size and capacity,
// followed directly by the items. Insertion and copying get their room from reserve, which may
// replace the block, so pointers and iterators taken before an insert may dangle after it. Items
// are moved as raw bytes, so T must be trivially copyable.
template <class T>
class PackedList {
 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const T*;

  PackedList() = default;
  PackedList(std::initializer_list<T> items) {
    for (T x : items) insert(x);
  }
  PackedList(const PackedList& o) { copy_from(o); }
  PackedList(PackedList&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  PackedList& operator=(const PackedList& o) {
    // Releasing first would destroy the source when a list is assigned to itself.
    if (this != &o) {
      release();
      copy_from(o);
    }
    return *this;
  }
  PackedList& operator=(PackedList&& o) noexcept {
    if (this != &o) {
      release();
      block_ = o.block_;
      o.block_ = nullptr;
    }
    return *this;
  }
  ~PackedList() { release(); }

  const T* begin() const { return block_ ? items() : nullptr; }
  const T* end() const { return block_ ? items() + block_->size : nullptr; }
  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  // Needs a non-empty list, since begin() is null for an empty one.
  const T& front() const { return *begin(); }
  size_t count(T x) const { return std::binary_search(begin(), end(), x) ? 1 : 0; }

  // Keeps the list sorted; numbers mostly come in ascending order.
  bool insert(T x) {
    const uint32_t n = static_cast<uint32_t>(size());
    if (n == 0 || items()[n - 1] < x) {
      reserve(n + 1);
      items()[n] = x;
      ++block_->size;
      return true;
    }
    // x is not above the last item here, so the search stops at an existing item and *at can be
    // read.
    T* at = std::lower_bound(items(), items() + n, x);
    if (*at == x) return false;
    // Kept as an offset because reserve may free the block that `at` points into.
    const size_t pos = static_cast<size_t>(at - items());
    reserve(n + 1);
    T* d = items();
    std::memmove(d + pos + 1, d + pos, (n - pos) * sizeof(T));
    d[pos] = x;
    ++block_->size;
    return true;
  }

  friend bool operator==(const PackedList& a, const PackedList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  struct Block {
    uint32_t size;
    uint32_t cap;
  };
  Block* block_ = nullptr;

  T* items() const { return reinterpret_cast<T*>(block_ + 1); }

  void reserve(uint32_t need) {
    const uint32_t cap = block_ ? block_->cap : 0;
    if (need <= cap) return;
    // Filled one by one, a list grows through capacities 2, 4, 8.
    const uint32_t fresh_cap = std::max<uint32_t>(need, cap == 0 ? 2 : cap * 2);
    void* raw = ::operator new(sizeof(Block) + fresh_cap * sizeof(T));
    Block* fresh = static_cast<Block*>(raw);
    fresh->size = block_ ? block_->size : 0;
    fresh->cap = fresh_cap;
    // The old items must be copied before release, since items() still reads the old block.
    if (block_) std::memcpy(reinterpret_cast<T*>(fresh + 1), items(), block_->size * sizeof(T));
    release();
    block_ = fresh;
  }
  void release() {
    ::operator delete(block_);
    block_ = nullptr;
  }
  // Expects no block of its own: the constructor starts from null and assignment releases first.
  // An empty source leaves the pointer null.
  void copy_from(const PackedList& o) {
    if (o.empty()) return;
    reserve(static_cast<uint32_t>(o.size()));
    std::memcpy(items(), o.items(), o.size() * sizeof(T));
    block_->size = o.block_->size;
  }
};
