// The instance database: dense atom numbering, initial knowledge and
// uncertainty, ground actions and observations, and the goal.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "model/atom_renumbering.h"
#include "logic/clause_list.h"
#include "model/conflicting_effects.h"
#include "model/planner.h"

// The tables of the instance database. One instance, `instance_tables`,
// lives from the start of a run to the start of the next, when
// reset_model_state gives it back its value at program start.
struct InstanceTables {
  std::vector<std::string> atoms;
  unsigned natoms = 0;
  AtomRenumbering r2a;
  std::set<int> all_atoms;
  std::set<int> unknown;
  std::set<int> simple_unknown;
  // Atoms known at the start, ascending.
  std::vector<int> known;
  std::set<int> true_literals;
  std::vector<std::set<int>> oneof;
  ClauseList disj;
  ClauseList disj_orig;
  std::set<int> lit_unknown;
  std::set<int> disj_orig_lits;
  std::set<int> oneof_lits;
  std::vector<Act> actions;
  std::vector<Act> observations;
  std::vector<int> ground2action;  // for a precondition kept as disjuncts: its first copy
  // A schema whose precondition is a disjunction gives one ground action per
  // disjunct of each instance, each keeping the instance's `ground`. By
  // position in `actions` and `observations`: the disjunct (from 1) an entry
  // was made for, 0 for one that is no such copy.
  std::vector<int> action_disjunct;
  std::vector<int> observation_disjunct;
  // Atoms that some observation senses (observable_atoms.h).
  std::set<int> atoms_observable;
  std::set<int> precs_literals;
  std::set<int> goal_literals;
  int dummy_pred_n = 0;
  const Act* dir_actions = nullptr;
  // Why the goal can never hold (a false equality, an atom no action makes
  // true), or empty; when set, the goal was left empty and the problem has
  // no plan.
  std::string goal_never_holds;
  // Conflicts of the actions numbered below `conflicts_checked` (for
  // action_conflicts).
  std::vector<EffectConflict> built_conflicts;
  size_t conflicts_checked = 0;
};
extern InstanceTables instance_tables;

// The tables under their own names.
inline auto& atoms = instance_tables.atoms;
inline auto& natoms = instance_tables.natoms;
inline auto& r2a = instance_tables.r2a;
inline auto& all_atoms = instance_tables.all_atoms;
inline auto& unknown = instance_tables.unknown;
inline auto& simple_unknown = instance_tables.simple_unknown;
inline auto& known = instance_tables.known;
inline auto& true_literals = instance_tables.true_literals;
inline auto& oneof = instance_tables.oneof;
inline auto& disj = instance_tables.disj;
inline auto& disj_orig = instance_tables.disj_orig;
inline auto& lit_unknown = instance_tables.lit_unknown;
inline auto& disj_orig_lits = instance_tables.disj_orig_lits;
inline auto& oneof_lits = instance_tables.oneof_lits;
inline auto& actions = instance_tables.actions;
inline auto& observations = instance_tables.observations;
inline auto& ground2action = instance_tables.ground2action;
inline auto& action_disjunct = instance_tables.action_disjunct;
inline auto& observation_disjunct = instance_tables.observation_disjunct;
inline auto& precs_literals = instance_tables.precs_literals;
inline auto& goal_literals = instance_tables.goal_literals;
inline auto& dummy_pred_n = instance_tables.dummy_pred_n;
inline auto& dir_actions = instance_tables.dir_actions;
inline auto& goal_never_holds = instance_tables.goal_never_holds;

extern const std::string dummy_pred;  // "FOO"

// The name of the ground action that position i of `actions` stands for:
// its grounded operator's for a copy, its own otherwise.
std::string original_action_name(size_t i);

void initInstanceDB();

// The conflicting effects (conflicting_atoms) of the actions of `actions`,
// by action; those of the ground actions were found while each was built
// and still in cache.
std::vector<EffectConflict> action_conflicts();
