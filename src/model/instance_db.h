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

extern std::vector<std::string> atoms;
extern unsigned natoms;
extern AtomRenumbering r2a;
extern std::set<int> all_atoms;
extern std::set<int> unknown;
extern std::set<int> simple_unknown;
// Atoms known at the start, ascending.
extern std::vector<int> known;
extern std::set<int> true_literals;
extern std::vector<std::set<int>> oneof;
extern ClauseList disj;
extern ClauseList disj_orig;
extern std::set<int> lit_unknown;
extern std::set<int> disj_orig_lits;
extern std::set<int> oneof_lits;
extern std::vector<Act> actions;
extern std::vector<Act> observations;
extern std::vector<int> ground2action;  // for a precondition kept as disjuncts: its first copy
// A schema whose precondition is a disjunction gives one ground action per
// disjunct of each instance, each keeping the instance's `ground`. By
// position in `actions` and `observations`: the disjunct (from 1) an entry
// was made for, 0 for one that is no such copy.
extern std::vector<int> action_disjunct;
extern std::vector<int> observation_disjunct;
// The name of the ground action that position i of `actions` stands for:
// its grounded operator's for a copy, its own otherwise.
std::string original_action_name(size_t i);
extern std::set<int> precs_literals;
extern std::set<int> goal_literals;
extern const std::string dummy_pred;  // "FOO"
extern int dummy_pred_n;
extern const Act* dir_actions;

// Why the goal can never hold (a false equality, an atom no action makes
// true), or empty; when set, the goal was left empty and the problem has no
// plan.
extern std::string goal_never_holds;

void initInstanceDB();

// The conflicting effects (conflicting_atoms) of the actions of `actions`,
// by action; those of the ground actions were found while each was built
// and still in cache.
std::vector<EffectConflict> action_conflicts();
