// Checks a policy against every initial state of a contingent problem at
// once: along each branch, the initial states consistent with the outcomes
// observed on it are those of a SAT formula (the execution's encoding plus
// a guard per outcome), and the solver looks for one in which a
// precondition fails before its step, the goal fails at a leaf, or an
// observation gives an outcome the policy has no branch for.
//
// Cost: one incremental SAT call per step with an open precondition and per
// observation outcome, on every path from the root (a node shared by two
// branches is checked once for each).
#pragma once
#include <cstddef>
#include <vector>

#include "ground_model.h"
#include "plan_check.h"
#include "policy.h"

struct PolicyFailure {
  enum Kind { kNone, kNoInitialState, kPrecondition, kGoal, kMissingBranch };
  Kind kind = kNone;
  int node = -1;                  // the failing step, leaf or observation
  size_t step = 0;                // its number on the branch, from 1
  std::vector<BranchStep> branch; // the outcomes that lead there
  bool outcome = true;            // kMissingBranch: the value without a branch
  std::vector<int> literals;      // the failing precondition literal or goal literal/clause
  InitialState state;             // an initial state in which it fails
};

// Assumes policy_structure_error(m, p) is empty. Stops at the first failure.
PolicyFailure check_policy(const GroundModel& m, const Policy& p);

// "Policy invalid: branch ...: step 3 (move a b): precondition ... does not
// hold" and the initial state, on two lines.
std::string policy_failure_text(const GroundModel& m, const Policy& p, const PolicyFailure& f);
