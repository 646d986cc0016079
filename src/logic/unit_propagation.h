// Unit propagation over a fixed clause set with occurrence lists, for
// closing many small literal sets under the same clauses.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "logic/clauses.h"

class UnitPropagator {
 public:
  explicit UnitPropagator(const clauses& cs);
  // Adds to `s` every literal unit propagation derives from it and the unit
  // clauses. Returns false, leaving `s` unspecified, when a literal and its
  // negation meet or a clause loses every literal.
  bool close(std::set<int>& s);

 private:
  bool assign(int l);

  std::vector<std::vector<int>> clauses_;
  std::vector<std::vector<uint32_t>> falsified_by_;  // by literal slot: clauses holding its negation
  std::vector<int> units_;
  std::vector<int8_t> value_;     // by atom: 1 true, -1 false, 0 unknown
  std::vector<uint32_t> false_count_;
  std::vector<int> trail_;
  std::vector<uint32_t> touched_;
};
