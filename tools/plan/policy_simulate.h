// Runs a policy in one concrete initial state and writes the trace: each
// step, each observation with its outcome, and whether the goal holds at
// the leaf. Independent of the SAT check: a plain reading of the actions.
#pragma once
#include <iosfwd>
#include <vector>

#include "validate/ground_model.h"
#include "validate/policy.h"

// `open_literals`: the initial state's open atoms. Returns whether every
// precondition held and the goal holds at the end.
bool simulate_policy(const GroundModel& m, const Policy& p, const std::vector<int>& open_literals, std::ostream& out);
