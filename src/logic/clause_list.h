// Clauses stored flat: every clause is a sorted run of literals in one
// shared array, so a two-literal clause costs a few words instead of a tree.
// Sorted and unique, a list holds the clauses of a std::set<std::set<int>> in
// its order.
#pragma once
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <vector>

// One clause of a list: a sorted range of literals.
class ClauseView {
 public:
  ClauseView(const int* b, const int* e) : b_(b), e_(e) {}
  const int* begin() const { return b_; }
  const int* end() const { return e_; }
  size_t size() const { return static_cast<size_t>(e_ - b_); }
  bool empty() const { return b_ == e_; }
  size_t count(int l) const { return std::binary_search(b_, e_, l) ? 1 : 0; }
  std::set<int> to_set() const { return std::set<int>(b_, e_); }
  explicit operator std::set<int>() const { return to_set(); }

 private:
  const int* b_;
  const int* e_;
};

// The order of std::set<int>: lexicographic over the sorted literals.
inline bool clause_less(const ClauseView& a, const ClauseView& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}
inline bool clause_equal(const ClauseView& a, const ClauseView& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

class ClauseList {
 public:
  class iterator {
   public:
    using value_type = ClauseView;
    using difference_type = std::ptrdiff_t;
    using reference = ClauseView;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;
    iterator(const ClauseList* l, size_t i) : l_(l), i_(i) {}
    ClauseView operator*() const { return (*l_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    const ClauseList* l_;
    size_t i_;
  };

  ClauseList() = default;
  ClauseList(std::initializer_list<std::initializer_list<int>> cs) {
    for (const auto& c : cs) add(c.begin(), c.end());
  }
  template <class It>
  ClauseList(It first, It last) {
    assign(first, last);
  }

  size_t size() const { return ends_.size(); }
  size_t literal_count() const { return lits_.size(); }
  bool empty() const { return ends_.empty(); }
  ClauseView operator[](size_t i) const {
    const int* base = lits_.data();
    return ClauseView(base + (i == 0 ? 0 : ends_[i - 1]), base + ends_[i]);
  }
  ClauseView back() const { return (*this)[size() - 1]; }
  // The literals of clause i, to be rewritten in place (sort() restores the
  // order within the clause).
  int* literals_begin(size_t i) { return lits_.data() + (i == 0 ? 0 : ends_[i - 1]); }
  int* literals_end(size_t i) { return lits_.data() + ends_[i]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  // Appends a clause whose literals are already sorted and distinct.
  void add_sorted(const int* b, const int* e) {
    lits_.insert(lits_.end(), b, e);
    ends_.push_back(lits_.size());
  }
  void add(const std::set<int>& c) {
    lits_.insert(lits_.end(), c.begin(), c.end());
    ends_.push_back(lits_.size());
  }
  void add(const ClauseView& c) { add_sorted(c.begin(), c.end()); }
  // Any literals: sorted and made distinct here.
  template <class It>
  void add(It first, It last) {
    const size_t start = lits_.size();
    lits_.insert(lits_.end(), first, last);
    std::sort(lits_.begin() + start, lits_.end());
    lits_.erase(std::unique(lits_.begin() + start, lits_.end()), lits_.end());
    ends_.push_back(lits_.size());
  }

  // Replaces the contents by a range of clauses (sets, views or lists of ints).
  template <class It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) add(std::begin(*first), std::end(*first));
  }

  void reserve(size_t clauses, size_t lits) {
    ends_.reserve(clauses);
    lits_.reserve(lits);
  }
  void clear() {
    lits_.clear();
    ends_.clear();
  }
  // Gives the memory back, as clear() does not.
  void release() {
    std::vector<int>().swap(lits_);
    std::vector<size_t>().swap(ends_);
  }
  void swap(ClauseList& o) {
    lits_.swap(o.lits_);
    ends_.swap(o.ends_);
  }

  bool sorted_unique() const;
  // Sorts the clauses into set order and drops repeated ones.
  void normalize();

 private:
  std::vector<int> lits_;
  std::vector<size_t> ends_;  // end of clause i in lits_
};

// Merges lists that are each sorted and unique into one, in set order and
// without repetitions; the inputs are emptied as they are read.
ClauseList merge_clause_lists(std::vector<ClauseList>& runs);

// Unit resolution over a sorted, unique list, exactly as unit_res_consume
// does over a clause set: the clauses of `cs` are taken out, the simplified
// ones go to `res` (sorted, unique) and the units to `unit`.
bool unit_res_consume(ClauseList& cs, ClauseList& res, std::set<int>& unit);
