// A classical task over a set of concrete states of an uncertain problem:
// one copy of the problem's atoms per state, an action applicable when its
// precondition holds in every copy, each copy changed by the action's effects
// as a definite state, the goal required in every copy. A plan of it is a
// sequence of the problem's actions that is applicable in, and reaches the
// goal from, every state of the set; when the search exhausts it, no such
// sequence exists. Nothing here depends on where the states come from
// (sampled initial states, a belief of a contingent policy, ...).
//
// Not every atom is copied:
// - static atoms (no action changes them) get no task atom at all: their
//   value in each state is read while building, so a precondition false in
//   some state removes the action, a condition false in a state removes that
//   copy's rule, and true literals vanish;
// - shared atoms have one task atom for all copies: they have the same value
//   in every state and every effect on them has a condition over static
//   atoms of equal value in every state and shared atoms only (unconditional
//   effects included), so they keep one value in every copy along any plan
//   (the largest such set, found as a fixpoint);
// - the others are copied, one task atom per state.
// On the benchmarks most atoms are static or shared: a copy costs only the
// atoms that the uncertainty reaches.
//
// An atom x that some precondition, condition or goal reads negated also
// gets a complement atom "(not x)", added wherever x is deleted and deleted
// wherever x is added, and every negated read of x also asks for it. The
// search's delete relaxation ignores negated literals; the complement makes
// it see that a step must undo x first (bomb: flush the toilet before the
// next dunk; without it 2 million states on 20 bombs). The semantics stay
// exact: x false implies the complement true (even when a step adds and
// deletes x, where x stays true), and the reads keep the negated literal.
//
// Goal clauses (disjunctive goals) are compiled with one more action,
// "(kovrin-reach-goal)", that may end a plan: it sets an atom per clause and
// copy under each literal of the clause, and no action applies after it; it
// maps back to no action of the problem.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "search/task.h"
#include "validate/ground_model.h"
#include "validate/plan_check.h"

// A concrete state of the problem: one value per instance atom number
// (index 0 unused), 1 true and 0 false.
using FullState = std::vector<char>;

// The initial state of the problem in which the open atoms have the values
// `open` gives (InitialState literals; open atoms it leaves out are false).
FullState full_state(const GroundModel& m, const InitialState& open);

struct CopyTask {
  search::Task task;
  // Per task action, its position in GroundModel::actions; -1 for the goal
  // action.
  std::vector<int> action_of;

  // Where the atoms of the problem went: kind by instance atom number, and
  // for shared and copied atoms their first task atom (copy c of a copied
  // atom is first + c).
  enum Kind : char { kStatic, kShared, kCopied };
  std::vector<Kind> kind;
  std::vector<search::Atom> first;
  // Whether atom x has a complement, and its first task atom.
  std::vector<char> has_not;
  std::vector<search::Atom> not_first;
  size_t states = 0;
  size_t static_atoms = 0, shared_atoms = 0, copied_atoms = 0;

  // The task atom of atom x of the problem in copy c (x shared or copied).
  search::Atom atom(size_t c, int x) const {
    const size_t i = static_cast<size_t>(x);
    return kind[i] == kShared ? first[i] : first[i] + static_cast<search::Atom>(c);
  }
  search::Atom not_atom(size_t c, int x) const {
    const size_t i = static_cast<size_t>(x);
    return kind[i] == kShared ? not_first[i] : not_first[i] + static_cast<search::Atom>(c);
  }
};

// Builds the task of `states` (at least one, each of the model's atom count).
// Actions without effects are left out.
CopyTask build_copy_task(const GroundModel& m, const std::vector<FullState>& states);

// A plan of the task as positions in GroundModel::actions (the goal action
// dropped).
std::vector<int> original_plan(const CopyTask& t, std::span<const uint32_t> plan);
