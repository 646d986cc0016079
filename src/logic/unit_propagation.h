// Unit propagation over a fixed clause set with occurrence lists, for
// closing many small literal sets under the same clauses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "logic/clause_list.h"
#include "logic/clauses.h"

class UnitPropagator {
 public:
  explicit UnitPropagator(const clauses& cs);
  explicit UnitPropagator(const ClauseList& cs);
  // Adds to `s` every literal unit propagation derives from it and the unit
  // clauses. Returns false, leaving `s` unspecified, when a literal and its
  // negation meet or a clause loses every literal.
  bool close(std::set<int>& s);

  // Propagates `base` and keeps the result as the starting point of
  // extend(); false on a contradiction (extend() must not be used then).
  bool set_base(const std::set<int>& base);
  // The closure of the base (with the unit clauses) in ascending order.
  const std::vector<int>& base_closure() const { return base_closure_; }
  // The literals that the base and l derive beyond the base closure, in
  // ascending order; false on a contradiction. The base stays as it was.
  bool extend(int l, std::vector<int>& extra);

 private:
  bool assign(int l);
  bool propagate(size_t from);
  void undo_to(size_t trail_mark, size_t count_mark);

  std::vector<std::vector<int>> clauses_;
  std::vector<std::vector<uint32_t>> falsified_by_;  // by literal slot: clauses holding its negation
  template <class Clauses>
  void build(const Clauses& cs);
  std::vector<int> units_;
  std::vector<int8_t> value_;  // by atom: 1 true, -1 false, 0 unknown
  std::vector<uint32_t> false_count_;
  std::vector<int> trail_;
  std::vector<uint32_t> counted_;  // clauses whose count went up, in order
  std::vector<int> base_closure_;
};
