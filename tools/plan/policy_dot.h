// A Graphviz drawing of a policy: a box per run of steps without an
// observation, a diamond per observation with edges labelled by the
// outcome, a double circle for the goal, a red note for a missing branch.
// Cost: linear in the nodes.
#pragma once
#include <iosfwd>

#include "validate/ground_model.h"
#include "validate/policy.h"

void write_policy_dot(const GroundModel& m, const Policy& p, std::ostream& out);
