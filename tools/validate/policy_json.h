// The JSON form of a policy, written and read with nlohmann::json:
//
//   {"format": "kovrin-policy", "version": 1,
//    "domain": "domain.pddl", "problem": "p.pddl",   (for the reader's eyes)
//    "root": 0,
//    "nodes": [
//      {"id": 0, "action": "(move p1-1 p1-2)", "next": 1},
//      {"id": 1, "observe": "(sense-door p1-2)", "atom": "(opened p1-2)",
//       "if_true": 2, "if_false": null},
//      {"id": 2, "goal": true}]}
//
// Actions and observations are named by their schema and arguments, atoms
// by their predicate and arguments (any case). "null" marks an outcome
// without a branch. Ids are any distinct integers.
#pragma once
#include <string>

#include "ground_model.h"
#include "policy.h"

// Writes the policy; false when the file cannot be written.
bool write_policy_json(const GroundModel& m, const Policy& p, const std::string& path, const std::string& domain,
                       const std::string& problem);

// Reads a policy over `m`. A file that cannot be read, is not JSON, or does
// not describe a policy of this problem (an unknown action, a dangling
// reference, a cycle) throws BadInput naming the file and the node.
Policy read_policy_json(const GroundModel& m, const std::string& path);
