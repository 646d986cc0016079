// What the files of the relevance relation share inside tags/: literal
// numbering by node, table lookups by literal, the trace of a table. Not for
// other folders.
#pragma once
#include <cstddef>
#include <iostream>
#include <vector>

#include "base/errors.h"
#include "model/instance_db.h"
#include "model/observable_atoms.h"
#include "tags/relevance.h"

namespace t0c {

// The empty set, for literals outside a table.
extern const LitSet kNoLits;

inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }
// Literal l is node 2(|l| - 1), plus 1 when negative.
inline size_t node_of(int l) { return l > 0 ? 2 * static_cast<size_t>(l - 1) : 2 * static_cast<size_t>(-l - 1) + 1; }

template <class Set>
Set& slot(std::vector<Set>& pos, std::vector<Set>& neg, int l) {
  const size_t a = atom_of(l);
  std::vector<Set>& table = l > 0 ? pos : neg;
  KOVRIN_CHECK(a >= 1 && a < table.size());
  return table[a];
}

template <class Set>
const Set& lookup(const std::vector<Set>& pos, const std::vector<Set>& neg, int l, const Set& none) {
  const size_t a = atom_of(l);
  const std::vector<Set>& table = l > 0 ? pos : neg;
  return a < table.size() ? table[a] : none;
}

inline bool is_observable_literal(int j) { return atoms_observable.count(static_cast<int>(atom_of(j))) != 0; }

// The trace of one table: prefix "-" for the sets of negative literals.
template <class Lookup>
void print_relevant(const char* prefix, const char* title, Lookup lookup) {
  std::cout << "====== Relevant result: " << title << "\n";
  const int sign = prefix[0] == '-' ? -1 : 1;
  for (unsigned i = 1; i <= natoms; ++i) {
    std::cout << prefix << atoms[i] << ": ";
    for (int x : lookup(sign * static_cast<int>(i))) std::cout << (x < 0 ? "-" : "") << atoms[atom_of(x)] << " ";
    std::cout << "\n";
  }
  std::cout << "====== End of relevant result\n";
}

// The relevance sets, one per component of the graph: rel(l) is one of them
// (or kNoLits).
const std::vector<LitSet>& relevance_components();

// Forgets the closures of initial_closures.cpp (for reset_relevance()).
void reset_initial_closures();

}  // namespace t0c
