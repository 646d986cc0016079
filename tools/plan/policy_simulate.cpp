/*
 * Follows one path through the policy with a concrete state in hand: an action replaces the state
 * by its successor, an observation only reads it to choose a branch. The walk stops at the first
 * failed precondition, missing branch or goal node.
 */
#include "policy_simulate.h"

#include <ostream>

#include "validate/concrete_states.h"
#include "validate/plan_check.h"

bool simulate_policy(const GroundModel& m, const Policy& p, const std::vector<int>& open_literals, std::ostream& out) {
  ConcreteState s = initial_concrete(m, open_literals);
  out << "simulation from" << state_text(m, open_literals).substr(1) << "\n";
  int v = p.root;
  size_t step = 0;
  // The policy has no cycles, so every run ends within its node count.
  for (size_t guard = 0; guard <= p.nodes.size(); ++guard) {
    if (v < 0) {
      out << "  no branch for this outcome\n";
      return false;
    }
    const PolicyNode& x = p.nodes[static_cast<size_t>(v)];
    if (x.kind == PolicyNode::kGoal) {
      // A goal node is only the policy's claim; the result comes from testing the goal in the
      // state reached.
      const bool ok = goal_holds(m, s);
      out << "  " << (ok ? "goal reached" : "goal NOT reached") << " after " << step << " steps\n";
      return ok;
    }
    // Observations count as steps too, and counting before the precondition test gives a failing
    // step its number in the trace.
    ++step;
    const std::vector<int>& prec = x.kind == PolicyNode::kAction ? m.actions[static_cast<size_t>(x.index)].prec
                                                                 : m.observations[static_cast<size_t>(x.index)].prec;
    const std::string& name = x.kind == PolicyNode::kAction ? m.actions[static_cast<size_t>(x.index)].pddl
                                                            : m.observations[static_cast<size_t>(x.index)].pddl;
    for (int l : prec)
      if (!holds(s, l)) {
        out << "  " << step << ": " << name << ": precondition " << literal_text(m, l) << " does not hold\n";
        return false;
      }
    if (x.kind == PolicyNode::kAction) {
      out << "  " << step << ": " << name << "\n";
      s = progress(m.actions[static_cast<size_t>(x.index)], s);
      v = x.next;
    } else {
      const bool value = holds(s, x.atom);
      out << "  " << step << ": " << name << " gives " << literal_text(m, value ? x.atom : -x.atom) << "\n";
      v = value ? x.if_true : x.if_false;
    }
  }
  // With 3 nodes the loop makes up to 4 passes: one per node and one to report a missing branch.
  return false;
}
