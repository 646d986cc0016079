// The instance database: dense atom numbering, initial knowledge and
// uncertainty, ground actions and observations, and the goal.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "model/planner.h"

extern std::vector<std::string> atoms;
extern unsigned natoms;
extern std::vector<int> r2a;
extern std::set<int> all_atoms;
extern std::set<int> unknown;
extern std::set<int> simple_unknown;
extern std::set<int> known;
extern std::set<int> true_literals;
extern std::vector<std::set<int>> oneof;
extern std::vector<std::set<int>> disj;
extern std::vector<std::set<int>> disj_orig;
extern std::set<int> lit_unknown;
extern std::set<int> disj_orig_lits;
extern std::set<int> oneof_lits;
extern std::vector<Act> actions;
extern std::vector<Act> observations;
extern std::vector<int> ground2action;
extern std::set<int> precs_literals;
extern std::set<int> goal_literals;
extern const std::string dummy_pred;  // "FOO"
extern int dummy_pred_n;
extern const Act* dir_actions;

void initInstanceDB();
