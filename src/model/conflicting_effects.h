// Actions that may add and delete one atom in the same state. The knowledge
// translations assume that never happens, so such actions are reported.
#pragma once
#include <iosfwd>
#include <vector>

#include "model/planner.h"

// Atoms (ascending) that `a` adds under one of its conditions and deletes
// under another (or the same) while no literal occurs with its complement
// among the two conditions and the precondition. Unconditional effects count
// as having the empty condition.
std::vector<int> conflicting_atoms(const Act& a);

// One warning line per action and atom on `err`, the first `max_lines` of
// them, then their number if some were left out. Returns that number.
size_t warn_conflicting_effects(const std::vector<Act>& acts, const std::vector<std::string>& atom_names,
                                std::ostream& err, size_t max_lines = 20);

// An atom that action number `action` may add and delete at once.
struct EffectConflict {
  size_t action;
  int atom;
};

// The same lines for conflicts already found, ordered by action and atom, of
// the actions `acts` names.
size_t warn_conflicting_effects(const std::vector<EffectConflict>& found, const std::vector<Act>& acts,
                                const std::vector<std::string>& atom_names, std::ostream& err,
                                size_t max_lines = 20);
