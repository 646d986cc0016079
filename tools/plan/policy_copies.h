// A classical task over several concrete states at once, for the policy
// builder: one copy of each changing atom per state (an atom true and an
// atom false, so that a copy can be dropped by making both true), an action
// applies when its precondition holds in every copy still kept, the goal
// must hold in every kept copy. A sensing action commits to the outcome the
// first state (the leader, never dropped) gives, and drops the copies that
// disagree: a plan for the task is the leader's branch of a policy, and
// every state that agrees with the leader on the observations follows it.
//
// Atoms no action changes take no copies: their values are read per state
// while the task is built. Size: 2 atoms per changing atom and state; a
// rule per conditional effect and state; two actions per observed atom of
// each observation, with a rule per state and a drop effect as large as the
// changing atoms.
#pragma once
#include <cstdint>
#include <vector>

#include "search/task.h"
#include "validate/concrete_states.h"
#include "validate/ground_model.h"

struct BeliefStep {
  bool observe = false;
  int index = -1;  // action or observation position in the model
  int atom = 0;    // observe: the atom
  bool value = true;  // observe: the leader's outcome
};

struct BeliefTask {
  search::Task task;
  std::vector<BeliefStep> steps;  // by action of `task`
};

// The task for `states` (distinct; states[0] leads). Throws
// std::length_error when too large for the task's 32-bit offsets.
BeliefTask make_belief_task(const GroundModel& m, const std::vector<char>& changing, const std::vector<ConcreteState>& states);
