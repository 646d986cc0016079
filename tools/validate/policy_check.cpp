/*
 * Proves or refutes a contingent plan by walking its branches depth first over one shared
 * incremental encoder. Each frame on the stack holds a node and the encoder mark taken there, so a
 * waiting branch resumes where its observation left off. Along a branch, runs of steps are applied
 * and their preconditions asked about together; a run ends in a goal test or in an observation
 * that splits the walk. The first failure stops everything and is returned with its step, branch
 * and a state, which the text function turns into a message.
 */
#include "policy_check.h"

#include <algorithm>

#include "execution_encoder.h"

namespace {

// A branch still to walk: its first node, the encoder's state there.
struct Frame {
  int node;
  // Number of the node on its branch, counted from 1; observations count as steps too.
  size_t step;
  Encoder::Mark mark;
  std::vector<BranchStep> branch;
  std::vector<int> guards;  // of the observations passed, from the root
};

}  // namespace

PolicyFailure check_policy(const GroundModel& m, const Policy& p) {
  PolicyFailure f;
  Encoder enc(m);
  // With no initial state, no query could find a failing one and every policy would pass, so this
  // case is reported separately.
  if (!enc.has_initial_state()) {
    f.kind = PolicyFailure::kNoInitialState;
    return f;
  }
  // Depth first over the branches; a frame per outcome not yet walked.
  std::vector<Frame> stack;
  stack.push_back({p.root, 1, enc.mark(), {}, {}});
  // The guards of the branch walked last. Frames come off the stack depth
  // first, so a guard of that branch that the next frame does not share has
  // nothing left below it.
  std::vector<int> walked;
  while (!stack.empty()) {
    Frame fr = std::move(stack.back());
    stack.pop_back();
    // Example: after a branch with guards {5, 8}, a frame with guards {5, 9} closes 8 and keeps 5,
    // which the new branch still depends on.
    for (int g : walked)
      if (std::find(fr.guards.begin(), fr.guards.end(), g) == fr.guards.end()) enc.close_branch(g);
    enc.restore(std::move(fr.mark));
    auto fail = [&](PolicyFailure::Kind kind, int node, std::vector<int> lits) {
      f.kind = kind;
      f.node = node;
      f.step = fr.step;
      f.branch = fr.branch;
      f.literals = std::move(lits);
      f.state = enc.model_state();
      return f;
    };
    int v = fr.node;
    while (true) {
      // The run of steps up to the next observation or leaf is asked about
      // in one SAT call: some precondition failing in some state.
      struct Step {
        int node;
        std::vector<int> prec;  // solver literals of the precondition, then
      };
      std::vector<Step> run;
      std::vector<int> all;
      const size_t first_step = fr.step;
      for (;;) {
        const PolicyNode& y = p.nodes[static_cast<size_t>(v)];
        if (y.kind == PolicyNode::kGoal) break;
        const std::vector<int>& prec = y.kind == PolicyNode::kAction ? m.actions[static_cast<size_t>(y.index)].prec
                                                                     : m.observations[static_cast<size_t>(y.index)].prec;
        // The literals must be read before apply below, because a precondition speaks of the state
        // before its own step.
        run.push_back({v, enc.values(prec)});
        all.insert(all.end(), run.back().prec.begin(), run.back().prec.end());
        // Leaves v on the observation, whose own precondition is already in the run; the code
        // after the query then branches on it.
        if (y.kind == PolicyNode::kObserve) break;
        int atom = 0;
        std::vector<int> ignored;
        enc.apply(m.actions[static_cast<size_t>(y.index)], atom, ignored);
        v = y.next;
        ++fr.step;
      }
      if (enc.some_false(all)) {
        // Scans in plan order so that the earliest failing step in the solver's model is reported.
        // The literals in run[i].prec match the model's prec by position, which is how a solver
        // literal leads back to one that can be printed.
        for (size_t i = 0; i < run.size(); ++i) {
          const PolicyNode& y = p.nodes[static_cast<size_t>(run[i].node)];
          const std::vector<int>& prec = y.kind == PolicyNode::kAction
                                             ? m.actions[static_cast<size_t>(y.index)].prec
                                             : m.observations[static_cast<size_t>(y.index)].prec;
          for (size_t k = 0; k < prec.size(); ++k)
            if (enc.false_in_model(run[i].prec[k])) {
              // fr.step has already moved past the run, so the number is rebuilt: a run starting
              // at step 3 that fails at i = 2 reports step 5.
              fr.step = first_step + i;
              return fail(PolicyFailure::kPrecondition, run[i].node, {prec[k]});
            }
        }
      }
      // No state on this branch falsifies these literals, so later queries may take them as given.
      enc.add_facts(all);
      const PolicyNode& x = p.nodes[static_cast<size_t>(v)];
      if (x.kind == PolicyNode::kGoal) {
        std::vector<int> g = enc.failing_goal();
        if (!g.empty()) return fail(PolicyFailure::kGoal, v, std::move(g));
        break;
      }
      // The false branch waits on the stack; the true one goes on here.
      const Encoder::Mark here = enc.mark();
      int true_child = -1;
      bool true_possible = false;
      // True comes last so that the encoder is left inside the true branch, which the loop
      // continues without another restore.
      for (bool value : {false, true}) {
        enc.restore(here);
        // An impossible outcome is skipped before its child is looked at, so a child of -1 is an
        // error only where the outcome can occur.
        if (!enc.enter_branch(value ? x.atom : -x.atom)) continue;
        const int child = value ? x.if_true : x.if_false;
        if (child < 0) {
          f.kind = PolicyFailure::kMissingBranch;
          f.node = v;
          f.step = fr.step;
          f.branch = fr.branch;
          f.outcome = value;
          f.literals = {value ? x.atom : -x.atom};
          f.state = enc.branch_state();
          return f;
        }
        std::vector<BranchStep> b = fr.branch;
        b.push_back({v, value});
        std::vector<int> guards = fr.guards;
        // Records a guard only if entering the outcome changed it, so the list names no guard
        // twice in a row.
        if (enc.guard() != here.guard) guards.push_back(enc.guard());
        if (value) {
          true_possible = true;
          true_child = child;
          fr.branch = std::move(b);
          fr.guards = std::move(guards);
        } else {
          stack.push_back({child, fr.step + 1, enc.mark(), std::move(b), std::move(guards)});
        }
      }
      if (!true_possible) break;
      v = true_child;
      ++fr.step;
    }
    walked = std::move(fr.guards);
  }
  return f;
}

std::string policy_failure_text(const GroundModel& m, const Policy& p, const PolicyFailure& f) {
  std::string s = "Policy invalid: ";
  if (!f.branch.empty()) s += "branch " + branch_text(m, p, f.branch) + ": ";
  const PolicyNode& x = p.nodes[static_cast<size_t>(f.node)];
  // Leaves the parenthesis open; the cases that use it add the action or observation and then
  // close it.
  const std::string step = "step " + std::to_string(f.step) + " (node " + std::to_string(p.id(f.node)) + ", ";
  switch (f.kind) {
    case PolicyFailure::kPrecondition:
      s += step +
           (x.kind == PolicyNode::kAction ? m.actions[static_cast<size_t>(x.index)].pddl
                                          : m.observations[static_cast<size_t>(x.index)].pddl) +
           "): precondition " + literal_text(m, f.literals[0]) + " does not hold";
      break;
    case PolicyFailure::kGoal: {
      std::string g;
      // A failing goal may be a clause: one literal is printed bare, several as "(or a b)".
      if (f.literals.size() == 1) {
        g = literal_text(m, f.literals[0]);
      } else {
        g = "(or";
        for (int l : f.literals) g += " " + literal_text(m, l);
        g += ")";
      }
      s += "leaf at step " + std::to_string(f.step) + " (node " + std::to_string(p.id(f.node)) + "): the goal " + g +
           " does not hold";
      break;
    }
    case PolicyFailure::kMissingBranch:
      s += step + m.observations[static_cast<size_t>(x.index)].pddl + "): no branch for " +
           literal_text(m, f.literals[0]) + ", which can occur";
      break;
    case PolicyFailure::kNone:
    case PolicyFailure::kNoInitialState:
      return "";
  }
  return s + "\n" + state_text(m, f.state);
}
