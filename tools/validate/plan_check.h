// Checks a plan against every initial state of an uncertain problem at once:
// the plan's execution is a propositional formula over the open initial
// atoms, and a SAT solver looks for an initial state in which a precondition
// or the goal fails.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ground_model.h"
#include "plan_file.h"

// The open initial atoms of one initial state, as literals.
using InitialState = std::vector<int>;

struct PlanFailure {
  enum Kind { kNone, kNoInitialState, kPrecondition, kGoal };
  Kind kind = kNone;
  size_t step = 0;           // position in Plan::steps (kPrecondition)
  std::vector<int> literals; // the failing literal, or the failing goal clause
  InitialState state;        // an initial state in which it fails
};

// A step that adds and deletes one atom in some reachable state (deletes
// apply first, so the atom ends up true).
struct AddDeleteWarning {
  size_t step = 0;
  int atom = 0;
  InitialState state;
};

// Runs the plan's steps of the original problem in every initial state at
// once. Stops at the first failure; kind kNone means the plan is valid.
PlanFailure check_plan(const GroundModel& model, const Plan& plan,
                       const std::function<void(const AddDeleteWarning&)>& warn);

// "(lit l1)", "(not (lit l1))".
std::string literal_text(const GroundModel& m, int l);
// "  initial state: true: (a); false: (b)", or "  initial state: fully known".
std::string state_text(const GroundModel& m, const InitialState& state);
