// The initial state of the translated problem, walked in the order the
// problem file lists it; the writer and the in-memory task share the walk.
#pragma once
#include <set>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "knowledge/merge_actions.h"
#include "model/instance_db.h"
#include "tags/t0c.h"

namespace initial_state {

// Literals the initial situation states outright, in the instance numbering.
std::set<int> certain_initial_literals();

// Calls atom(x) for every translated atom x true initially, and
// section(title) before each titled group ("Flags X,L", ...). The dummy
// atom and the contradiction atom, which the writer names itself, are left
// to the caller.
template <class Atom, class Section>
void for_each(Atom atom, Section section) {
  const std::set<int> init = certain_initial_literals();
  // Closed world on knowledge: an atom that is not unknown is known false
  // unless it is known true.
  // Marks by atom: three tree lookups per atom add up on large problems.
  std::vector<char> init_true(natoms + 1, 0), init_false(natoms + 1, 0), is_unknown(natoms + 1, 0);
  for (int l : init) {
    const size_t a = l < 0 ? static_cast<size_t>(-static_cast<long long>(l)) : static_cast<size_t>(l);
    if (a >= 1 && a <= natoms) (l > 0 ? init_true : init_false)[a] = 1;
  }
  for (int u : unknown)
    if (u >= 1 && static_cast<unsigned>(u) <= natoms) is_unknown[static_cast<size_t>(u)] = 1;
  for (unsigned a = 1; a <= natoms; ++a) {
    const int x = static_cast<int>(a);
    if (init_true[a])
      atom(k(x));
    else if (init_false[a] || !is_unknown[a])
      atom(k(-x));
  }

  if (!lxi::flags.empty()) {
    section("Flags X,L");
    for (const auto& entry : lxi::flags) {
      KOVRIN_CHECK(entry.second > 0);
      atom(entry.second);
    }
  }
  if (!merge_act::flags.empty()) {
    section("Flags X");
    for (int f : merge_act::flags) {
      KOVRIN_CHECK(f > 0);
      // The tag path's cleaning may have removed a flag no goal needs; an
      // undeclared atom must not appear in the initial state.
      if (atoms_p_todel.count(f)) continue;
      atom(f);
    }
  }
  if (options.tags.enabled) {
    section("Init Xi//Xi for t0c");
    for (int x : t0c::init_atoms) atom(x);
  }
}

}  // namespace initial_state
