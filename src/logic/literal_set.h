// An ordered set of literals stored as a sorted array, with the part of the
// std::set<int> interface the translation uses. Preconditions and effects
// hold a handful of literals each and there are millions of them: a tree
// costs a node per literal, this costs nothing beyond the object up to
// kInline literals and one array above that.
//
// Unlike a tree, inserting or erasing moves the elements: iterators and
// pointers into the set are invalid after any change to it.
#pragma once
#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>

class LiteralSet {
 public:
  using value_type = int;
  using key_type = int;
  using size_type = size_t;
  using const_iterator = const int*;
  using iterator = const int*;
  using const_reverse_iterator = std::reverse_iterator<const int*>;

  LiteralSet() = default;
  LiteralSet(std::initializer_list<int> ls) { insert(ls.begin(), ls.end()); }
  template <class It>
  LiteralSet(It first, It last) {
    insert(first, last);
  }
  // From an ordered set: already sorted and unique.
  LiteralSet(const std::set<int>& s) {  // NOLINT: converts where a tree set was kept
    reserve(s.size());
    for (int l : s) data()[size_++] = l;
  }
  LiteralSet(const LiteralSet& o) { copy_from(o); }
  LiteralSet(LiteralSet&& o) noexcept { steal(o); }
  LiteralSet& operator=(const LiteralSet& o) {
    if (this != &o) {
      size_ = 0;
      copy_from(o);
    }
    return *this;
  }
  LiteralSet& operator=(LiteralSet&& o) noexcept {
    if (this != &o) {
      release();
      steal(o);
    }
    return *this;
  }
  LiteralSet& operator=(std::initializer_list<int> ls) {
    clear();
    insert(ls.begin(), ls.end());
    return *this;
  }
  ~LiteralSet() { release(); }

  const int* begin() const { return data(); }
  const int* end() const { return data() + size_; }
  const int* cbegin() const { return begin(); }
  const int* cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

  const int* lower_bound(int l) const { return std::lower_bound(begin(), end(), l); }
  const int* upper_bound(int l) const { return std::upper_bound(begin(), end(), l); }
  const int* find(int l) const {
    const int* p = lower_bound(l);
    return p != end() && *p == l ? p : end();
  }
  size_t count(int l) const { return find(l) != end() ? 1 : 0; }
  bool contains(int l) const { return find(l) != end(); }

  std::pair<const int*, bool> insert(int l) {
    // Literals mostly arrive in ascending order: appending is the common case.
    if (size_ == 0 || data()[size_ - 1] < l) {
      if (size_ == cap_) grow(size_ + 1);
      data()[size_++] = l;
      return {data() + size_ - 1, true};
    }
    int* p = std::lower_bound(data(), data() + size_, l);
    if (*p == l) return {p, false};
    const size_t at = static_cast<size_t>(p - data());
    if (size_ == cap_) grow(size_ + 1);
    int* d = data();
    if (size_ - at <= 16) {
      // Most sets are small: shifting in place beats a call to memmove. The
      // test on the values (all above l from `at` on) keeps the compiler
      // from making the loop a memmove call again.
      int* q = d + size_;
      while (q != d && q[-1] > l) {
        *q = q[-1];
        --q;
      }
    } else {
      std::memmove(d + at + 1, d + at, (size_ - at) * sizeof(int));
    }
    d[at] = l;
    ++size_;
    return {d + at, true};
  }
  const int* insert(const int* /*hint*/, int l) { return insert(l).first; }
  template <class It>
  void insert(It first, It last) {
    if constexpr (std::forward_iterator<It>) {
      const size_t n = static_cast<size_t>(std::distance(first, last));
      if (n > 8) return insert_many(first, last, n);
    }
    for (; first != last; ++first) insert(static_cast<int>(*first));
  }

  size_t erase(int l) {
    const int* p = find(l);
    if (p == end()) return 0;
    erase(p);
    return 1;
  }
  // Returns the position after the erased literal.
  const int* erase(const int* pos) { return erase(pos, pos + 1); }
  const int* erase(const int* first, const int* last) {
    int* d = data();
    const size_t at = static_cast<size_t>(first - d);
    const size_t n = static_cast<size_t>(last - first);
    std::memmove(d + at, d + at + n, (size_ - at - n) * sizeof(int));
    size_ -= static_cast<uint32_t>(n);
    return d + at;
  }

  // Removes every literal for which drop(l) holds, in one pass.
  template <class Pred>
  size_t erase_if(Pred drop) {
    int* d = data();
    int* kept = std::remove_if(d, d + size_, drop);
    const size_t removed = static_cast<size_t>(d + size_ - kept);
    size_ = static_cast<uint32_t>(kept - d);
    return removed;
  }

  void swap(LiteralSet& o) noexcept {
    LiteralSet t(std::move(o));
    o = std::move(*this);
    *this = std::move(t);
  }
  void reserve(size_t n) {
    if (n > cap_) grow(n);
  }
  std::set<int> to_set() const { return std::set<int>(begin(), end()); }

  friend bool operator==(const LiteralSet& a, const LiteralSet& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  // Lexicographic, as between two ordered sets.
  friend std::strong_ordering operator<=>(const LiteralSet& a, const LiteralSet& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr uint32_t kInline = 4;
  union {
    int inline_[kInline];
    int* heap_;
  };
  uint32_t size_ = 0;
  uint32_t cap_ = kInline;

  bool on_heap() const { return cap_ > kInline; }
  int* data() { return on_heap() ? heap_ : inline_; }
  const int* data() const { return on_heap() ? heap_ : inline_; }

  void grow(size_t need) {
    size_t cap = std::max<size_t>(need, static_cast<size_t>(cap_) * 2);
    int* fresh = new int[cap];
    std::memcpy(fresh, data(), size_ * sizeof(int));
    release();
    heap_ = fresh;
    cap_ = static_cast<uint32_t>(cap);
  }
  // Appends, then sorts and merges: linear in the sizes for sorted input.
  template <class It>
  void insert_many(It first, It last, size_t n) {
    reserve(size_ + n);
    int* d = data();
    int* mid = std::copy(first, last, d + size_);
    (void)mid;
    int* old_end = d + size_;
    int* new_end = old_end + n;
    if (!std::is_sorted(old_end, new_end)) std::sort(old_end, new_end);
    if (size_ != 0 && old_end[-1] >= *old_end) std::inplace_merge(d, old_end, new_end);
    size_ = static_cast<uint32_t>(std::unique(d, new_end) - d);
  }
  void release() {
    if (on_heap()) delete[] heap_;
    cap_ = kInline;
  }
  void copy_from(const LiteralSet& o) {
    reserve(o.size_);
    std::memcpy(data(), o.data(), o.size_ * sizeof(int));
    size_ = o.size_;
  }
  // Leaves `o` empty.
  void steal(LiteralSet& o) {
    if (o.on_heap()) {
      heap_ = o.heap_;
      cap_ = o.cap_;
    } else {
      std::memcpy(inline_, o.inline_, sizeof inline_);
      cap_ = kInline;
    }
    size_ = o.size_;
    o.cap_ = kInline;
    o.size_ = 0;
  }
};

inline void swap(LiteralSet& a, LiteralSet& b) noexcept { a.swap(b); }
