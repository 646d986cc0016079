// Map from ground-atom numbers to instance numbers (0: none). Its size
// follows the atom table, which counts every atom of every declared
// predicate, but only pages that hold a number are allocated: atoms nothing
// reaches cost nothing.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

class AtomRenumbering {
 public:
  AtomRenumbering() = default;
  AtomRenumbering(std::initializer_list<int> values) {
    reset(values.size());
    size_t i = 0;
    for (int v : values) set(i++, v);
  }

  size_t size() const { return size_; }

  int operator[](size_t i) const {
    const size_t p = i >> kPageBits;
    return p < pages_.size() && pages_[p] ? pages_[p][i & kPageMask] : 0;
  }

  void set(size_t i, int v) {
    if (i >= size_) resize(i + 1);
    std::unique_ptr<int[]>& page = pages_[i >> kPageBits];
    if (!page) {
      if (v == 0) return;
      page = std::make_unique<int[]>(kPageSize);  // zero-filled
    }
    page[i & kPageMask] = v;
  }

  // n entries, all 0.
  void reset(size_t n) {
    pages_.clear();
    size_ = 0;
    resize(n);
  }

  // Grows to n entries; new ones are 0.
  void resize(size_t n) {
    if (n > size_) size_ = n;
    pages_.resize((size_ + kPageSize - 1) >> kPageBits);
  }

  void clear() { reset(0); }

 private:
  static constexpr unsigned kPageBits = 12;
  static constexpr size_t kPageSize = size_t{1} << kPageBits;
  static constexpr size_t kPageMask = kPageSize - 1;
  size_t size_ = 0;
  std::vector<std::unique_ptr<int[]>> pages_;
};

// One literal in the instance numbering; a literal without a number is
// reported and ends the run.
int trans_lit(int l, const AtomRenumbering& r2a, bool print);
void trans_and_add(const std::set<int>& src, const AtomRenumbering& r2a, std::set<int>& dst, bool print);
