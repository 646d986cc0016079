// Operator instantiation with the reachability fixpoint.
#pragma once
#include <cstddef>
#include <iterator>
#include <set>
#include <vector>


struct grounded_schema_t {
  bool active_ = false;
  int schema_ = 0;
  int parameters_[20] = {};
};

struct op_scratch_t {
  std::set<int> prec, add, del;
  bool assigned = false;
};

// The grounded operators, in fixed-size chunks: growing never moves or
// copies the operators already stored, so it needs no second copy of a
// large table.
class grounded_list_t {
 public:
  static constexpr size_t CHUNK_BITS = 12;
  static constexpr size_t CHUNK = size_t{1} << CHUNK_BITS;

  template <typename List, typename Value>
  class basic_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = grounded_schema_t;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    basic_iterator() = default;
    basic_iterator(List* list, size_t i) : list_(list), i_(i) {}
    reference operator*() const { return (*list_)[i_]; }
    pointer operator->() const { return &(*list_)[i_]; }
    basic_iterator& operator++() {
      ++i_;
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const basic_iterator& o) const { return i_ == o.i_; }

   private:
    List* list_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = basic_iterator<grounded_list_t, grounded_schema_t>;
  using const_iterator = basic_iterator<const grounded_list_t, const grounded_schema_t>;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  grounded_schema_t& operator[](size_t i) { return chunks_[i >> CHUNK_BITS][i & (CHUNK - 1)]; }
  const grounded_schema_t& operator[](size_t i) const { return chunks_[i >> CHUNK_BITS][i & (CHUNK - 1)]; }
  void push_back(const grounded_schema_t& g) {
    if ((size_ >> CHUNK_BITS) == chunks_.size()) {
      chunks_.emplace_back();
      chunks_.back().reserve(CHUNK);
    }
    chunks_[size_ >> CHUNK_BITS].push_back(g);
    ++size_;
  }
  // Empties the list and returns its memory.
  void clear() {
    std::vector<std::vector<grounded_schema_t>>().swap(chunks_);
    size_ = 0;
  }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  std::vector<std::vector<grounded_schema_t>> chunks_;  // all full but the last
  size_t size_ = 0;
};

// What grounding hands up, for one run: until releaseGroundingTables() or
// reset_grounding_state() (grounding/run_state.h).
struct ReachabilityTables {
  grounded_list_t grounded_schema;
  std::set<int> reachable_atoms;
  std::set<int> negative_precs;
  // Grounding numbering until the instance database is finished, then renumbered.
  std::set<int> static_atoms;
  std::set<int> static_positive_atoms;
  int numberReachableAtoms = 0;
};
extern ReachabilityTables reachability_tables;
inline auto& grounded_schema = reachability_tables.grounded_schema;
inline auto& reachable_atoms = reachability_tables.reachable_atoms;
inline auto& negative_precs = reachability_tables.negative_precs;
inline auto& static_atoms = reachability_tables.static_atoms;
inline auto& static_positive_atoms = reachability_tables.static_positive_atoms;
inline auto& numberReachableAtoms = reachability_tables.numberReachableAtoms;

void initialize();
void computeReachableAtoms();
// Frees the grounding tables no stage after the instance database reads
// (operators, reachability sets, indexes); the atom table stays, since
// later stages still look atoms up. Call after initInstanceDB(); the
// original name of a disjunct copy (original_action_name) is gone then.
void releaseGroundingTables();
void buildParameterList(int schema, const int* positions);
void insertGroundedOperator(int* parameters, int schema);
void printOperatorGrounded(const int* parameters, int schema);
void clean_of_source(std::set<int>& toclean, const std::set<int>& source);
