// A contingent plan: a graph of steps and observations whose branches end
// at the goal. Two branches may lead to one node (a belief met twice); the
// graph has no cycles. Nodes refer to the ground actions and observations of
// a GroundModel by position.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "ground_model.h"

struct PolicyNode {
  enum Kind : unsigned char { kAction, kObserve, kGoal };
  Kind kind = kGoal;
  int index = -1;  // position in GroundModel::actions (kAction) or ::observations (kObserve)
  int atom = 0;    // the observed atom the node branches on (kObserve)
  int next = -1;   // kAction: the node after the step
  // kObserve: the node for each value of `atom`; -1 where the policy has no
  // branch (right only when that value cannot occur there).
  int if_true = -1, if_false = -1;
};

struct Policy {
  std::vector<PolicyNode> nodes;
  int root = -1;
  // The ids a policy file gave its nodes, by position; empty: the positions.
  std::vector<long long> ids;
  long long id(int node) const { return ids.empty() ? node : ids[static_cast<size_t>(node)]; }
};

struct PolicySummary {
  size_t nodes = 0;         // actions, observations and goal nodes
  size_t steps = 0;         // action nodes
  size_t observations = 0;  // observation nodes
  size_t leaves = 0;        // branches that end at the goal (a shared node counts once per branch; saturates)
  size_t depth = 0;         // most actions and observations on one branch
};

// Why the graph is not a policy over `m` (a reference out of range, a node
// reached from itself, an atom the observation does not observe), or empty.
// Cost: linear in the nodes.
std::string policy_structure_error(const GroundModel& m, const Policy& p);

// Assumes a well-formed policy. Cost: linear in the nodes.
PolicySummary summarize(const Policy& p);

// The policy as an indented tree in the original actions:
//   (sense-door p1-2)
//   if (opened p1-2):
//     (move p1-1 p1-2)
//     done
//   else:
//     ...
// A node reached by several branches is printed once, labelled "[n]:",
// and later branches say "continue at [n]". Missing branches read
// "no branch". Cost: linear in the nodes.
void print_policy(const GroundModel& m, const Policy& p, std::ostream& out);

// The steps of a policy's branch: for each observation node passed, the
// outcome taken: "(sense-door p1-2) gave (opened p1-2), ...".
struct BranchStep {
  int node = -1;
  bool value = true;
};
std::string branch_text(const GroundModel& m, const Policy& p, const std::vector<BranchStep>& branch);
