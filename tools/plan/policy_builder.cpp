/*
 * Grows a plan graph from sampled initial states and repeats until the SAT check accepts it. Each
 * round build() turns the whole sample into nodes, policy_from() cuts out the part the root
 * reaches, reaches_goal() tries that on fresh samples, and check_policy() runs if none of them
 * failed. Failing states enlarge the sample for the next round. One Builder serves all rounds, so
 * its nodes and its memo of state sets carry over, and so does its clock, which starts after the
 * first samples are drawn. A node number of -1 means failure when returned by build() and a
 * missing successor inside a node.
 */
#include "policy_builder.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <stdexcept>

#include "policy_copies.h"
#include "search/search.h"
#include "validate/concrete_states.h"
#include "validate/policy_check.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class Builder {
 public:
  Builder(const GroundModel& m, const PolicyBuildOptions& o, PolicyBuildResult& r)
      : m_(m), o_(o), r_(r), start_(Clock::now()), changing_(changing_atoms(m)) {
    // Plans that reach the goal share this one node, so it must exist before the first build().
    goal_node_ = add({PolicyNode::kGoal});
  }

  double left() const { return o_.time_limit_seconds - seconds_since(start_); }

  // The node of a policy for `states` (sorted, distinct), or -1 with
  // failure_ set.
  int build(std::vector<ConcreteState> states) {
    // Sorting and removing duplicates gives each set of states one spelling, which the memo lookup
    // relies on: {B, A, B} and {A, B} find the same node.
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    if (auto it = memo_.find(states); it != memo_.end()) return it->second;
    // An empty set would also count as all goal, so the code below can rely on at least one state.
    bool all_goal = true;
    for (const ConcreteState& s : states) all_goal = all_goal && goal_holds(m_, s);
    if (all_goal) return goal_node_;
    if (left() <= 0) return fail(PolicyBuildResult::kTimeLimit, "time limit reached");

    std::vector<BeliefStep> plan;
    if (!search(states, plan)) return -1;

    // Follows the plan. The next node's number goes into field `hole_field`
    // of node `hole_node` (nodes_ grows meanwhile, so no pointers).
    int first = -1;
    int hole_node = -1;
    int PolicyNode::*hole_field = &PolicyNode::next;
    auto link = [&](int node) {
      if (hole_node < 0)
        first = node;
      else
        nodes_[static_cast<size_t>(hole_node)].*hole_field = node;
    };
    // Held back from the memo while the plan is followed. If a plan passed through the same set
    // twice, an immediate entry would make the lookup below link back to an earlier node of this
    // plan and close a cycle.
    std::vector<std::pair<std::vector<ConcreteState>, int>> seen;  // memo entries of this plan's nodes
    for (size_t k = 0; k <= plan.size(); ++k) {
      std::sort(states.begin(), states.end());
      states.erase(std::unique(states.begin(), states.end()), states.end());
      // An action can turn the set into one planned before; the rest of this plan is then dropped
      // and the known node takes over.
      if (auto it = memo_.find(states); it != memo_.end() && k > 0) {
        link(it->second);
        break;
      }
      // The loop runs one step past the plan so that the last action still gets its successor.
      if (k == plan.size()) {
        link(goal_node_);
        break;
      }
      const BeliefStep& s = plan[k];
      if (!s.observe) {
        const int node = add({PolicyNode::kAction, s.index});
        seen.push_back({states, node});
        link(node);
        hole_node = node;
        hole_field = &PolicyNode::next;
        // States that become equal here are merged at the top of the next pass, so the set can
        // shrink along a plan but never grow.
        for (ConcreteState& st : states) st = progress(m_.actions[static_cast<size_t>(s.index)], st);
        continue;
      }
      std::vector<ConcreteState> yes, no;
      for (ConcreteState& st : states) (holds(st, s.atom) ? yes : no).push_back(st);
      const int node = add({PolicyNode::kObserve, s.index, s.atom});
      seen.push_back({states, node});
      link(node);
      hole_node = node;
      if (yes.empty() || no.empty()) {
        // Nothing sampled splits here: the plan goes on in the branch the
        // states take; the other waits for a counterexample.
        hole_field = yes.empty() ? &PolicyNode::if_false : &PolicyNode::if_true;
        continue;
      }
      // Entering these nodes before their branches are filled cannot make a cycle: each part of a
      // split is smaller than every set on the way to it, and sets never grow, so the calls below
      // cannot look up an unfinished ancestor.
      for (const auto& [st, n] : seen) memo_.emplace(st, n);
      const int t = build(std::move(yes));
      if (t < 0) return -1;
      const int f = build(std::move(no));
      if (f < 0) return -1;
      // Written through the index after both calls, since they append to nodes_ and may move it.
      nodes_[static_cast<size_t>(node)].if_true = t;
      nodes_[static_cast<size_t>(node)].if_false = f;
      break;
    }
    for (const auto& [st, n] : seen) memo_.emplace(st, n);
    return first;
  }

  Policy policy_from(int root) const {
    // Only the nodes the root reaches, renumbered in order of first visit.
    Policy p;
    // nodes_ also keeps nodes of earlier rounds that the current root no longer uses. With root 7
    // whose next is 3, node 7 becomes 0 and node 3 becomes 1.
    std::vector<int> number(nodes_.size(), -1);
    std::vector<int> order, stack{root};
    number[static_cast<size_t>(root)] = 0;
    order.push_back(root);
    // order serves as the queue and grows inside the loop, hence the index instead of iterators.
    for (size_t i = 0; i < order.size(); ++i) {
      const PolicyNode& x = nodes_[static_cast<size_t>(order[i])];
      for (int w : {x.next, x.if_true, x.if_false})
        if (w >= 0 && number[static_cast<size_t>(w)] < 0) {
          number[static_cast<size_t>(w)] = static_cast<int>(order.size());
          order.push_back(w);
        }
    }
    for (int v : order) {
      // Works on a copy, because nodes_ must keep its own numbering for later rounds; a successor
      // of -1 stays -1.
      PolicyNode x = nodes_[static_cast<size_t>(v)];
      auto renumber = [&](int& w) {
        if (w >= 0) w = number[static_cast<size_t>(w)];
      };
      renumber(x.next);
      renumber(x.if_true);
      renumber(x.if_false);
      p.nodes.push_back(x);
    }
    p.root = 0;
    return p;
  }

  PolicyBuildResult::Status failure() const { return failure_; }

 private:
  int add(PolicyNode n) {
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size() - 1);
  }

  // Returns -1 so that build() can pass it straight on. The text goes to the result at once, while
  // the status waits in failure_ until build_policy() fetches it.
  int fail(PolicyBuildResult::Status s, const std::string& why) {
    failure_ = s;
    r_.why = why;
    return -1;
  }

  bool search(std::vector<ConcreteState>& states, std::vector<BeliefStep>& plan) {
    const auto t0 = Clock::now();
    BeliefTask t;
    try {
      t = make_belief_task(m_, changing_, states);
    } catch (const std::exception&) {
      fail(PolicyBuildResult::kMemoryLimit, "the task over " + std::to_string(states.size()) + " states is too large");
      return false;
    }
    search::SearchOptions so;
    // Taken after the task is made, so the search gets what is left of the time shared by all
    // rounds.
    so.time_limit_seconds = left();
    so.memory_limit_bytes = o_.memory_limit_bytes;
    const search::SearchResult res = search::solve(t.task, so);
    ++r_.searches;
    r_.search_seconds += seconds_since(t0);
    switch (res.status) {
      case search::Status::Solved:
        // The search numbers actions in the order they were added, and make_belief_task() appends
        // one step per action, so a plan entry indexes t.steps directly.
        for (uint32_t a : res.plan) plan.push_back(t.steps[a]);
        return true;
      case search::Status::Exhausted:
        fail(PolicyBuildResult::kNoPolicy,
             "no policy: " + std::to_string(states.size()) + " states of a branch have no plan in common");
        return false;
      case search::Status::TimeLimit:
        fail(PolicyBuildResult::kTimeLimit, "time limit reached in the search");
        return false;
      case search::Status::MemoryLimit:
        fail(PolicyBuildResult::kMemoryLimit, "memory limit reached in the search");
        return false;
    }
    return false;
  }

  const GroundModel& m_;
  const PolicyBuildOptions& o_;
  PolicyBuildResult& r_;
  Clock::time_point start_;
  std::vector<char> changing_;
  std::vector<PolicyNode> nodes_;
  std::map<std::vector<ConcreteState>, int> memo_;
  int goal_node_ = -1;
  PolicyBuildResult::Status failure_ = PolicyBuildResult::kNoPolicy;
};

// Whether the policy takes the state to the goal: a plain run, far cheaper
// than the SAT check, to find counterexamples among fresh samples.
bool reaches_goal(const GroundModel& m, const Policy& p, ConcreteState s) {
  int v = p.root;
  // A run without a cycle visits each node at most once, so the guard cuts off only cyclic runs. A
  // branch left at -1 ends the loop too, and both count as failure.
  for (size_t guard = 0; guard <= p.nodes.size() && v >= 0; ++guard) {
    const PolicyNode& x = p.nodes[static_cast<size_t>(v)];
    if (x.kind == PolicyNode::kGoal) return goal_holds(m, s);
    if (x.kind == PolicyNode::kAction) {
      const GroundAction& a = m.actions[static_cast<size_t>(x.index)];
      if (!holds_all(s, a.prec)) return false;
      s = progress(a, s);
      v = x.next;
    } else {
      if (!holds_all(s, m.observations[static_cast<size_t>(x.index)].prec)) return false;
      v = holds(s, x.atom) ? x.if_true : x.if_false;
    }
  }
  return false;
}

}  // namespace

PolicyBuildResult build_policy(const GroundModel& m, const PolicyBuildOptions& o) {
  PolicyBuildResult r;
  if (!m.goal_clauses.empty()) {
    r.status = PolicyBuildResult::kUnsupported;
    r.why = "disjunctive goals are not supported by the policy builder";
    return r;
  }
  if (!m.goal_never_holds.empty()) {
    r.status = PolicyBuildResult::kNoPolicy;
    r.why = "the goal can never hold: " + m.goal_never_holds;
    return r;
  }
  InitialStateSampler sampler(m);
  std::vector<ConcreteState> sample;
  std::vector<int> open;
  // Draws at least one state even when first_sample is 0, and stops early if the sampler has no
  // more.
  while (sample.size() < std::max<size_t>(o.first_sample, 1) && sampler.next(open))
    sample.push_back(initial_concrete(m, open));
  if (sample.empty()) {
    r.status = PolicyBuildResult::kNoInitialState;
    r.why = "the initial situation allows no state";
    return r;
  }
  Builder b(m, o, r);
  while (true) {
    ++r.rounds;
    r.sample = sample.size();
    // Passes a copy: build() sorts and progresses its states, while the sample must stay a list of
    // initial states.
    const int root = b.build(sample);
    if (root < 0) {
      r.status = b.failure();
      return r;
    }
    Policy p = b.policy_from(root);
    // Fresh samples first: those the policy fails join the sample without
    // a SAT check.
    size_t fresh_failures = 0;
    // With fresh_per_round at 0, or a sampler that has run dry, the round goes straight to the SAT
    // check.
    for (size_t k = 0; k < o.fresh_per_round && sampler.next(open); ++k) {
      ConcreteState s = initial_concrete(m, open);
      if (!reaches_goal(m, p, s)) {
        sample.push_back(std::move(s));
        ++fresh_failures;
      }
    }
    if (fresh_failures) {
      if (o.progress)
        *o.progress << "kovrin-plan: round " << r.rounds << ": " << r.sample << " initial states, " << p.nodes.size()
                    << " nodes, fails in " << fresh_failures << " fresh samples\n";
      // Tested here as well because build() may answer from the memo without looking at the clock.
      if (b.left() <= 0) {
        r.status = PolicyBuildResult::kTimeLimit;
        r.why = "time limit reached";
        return r;
      }
      continue;
    }
    const auto t0 = Clock::now();
    const PolicyFailure f = check_policy(m, p);
    r.check_seconds += seconds_since(t0);
    if (o.progress)
      *o.progress << "kovrin-plan: round " << r.rounds << ": " << r.sample << " initial states, "
                  << p.nodes.size() << " nodes, " << (f.kind == PolicyFailure::kNone ? "checked" : "a counterexample")
                  << "\n";
    if (f.kind == PolicyFailure::kNone) {
      r.status = PolicyBuildResult::kChecked;
      r.policy = std::move(p);
      return r;
    }
    if (f.kind == PolicyFailure::kNoInitialState) {
      r.status = PolicyBuildResult::kNoInitialState;
      r.why = "the initial situation allows no state";
      return r;
    }
    ConcreteState s = initial_concrete(m, f.state);
    // Adding a state that is already there would give build() the same set after duplicates are
    // removed, hence the same root and the same policy, round after round.
    if (std::find(sample.begin(), sample.end(), s) != sample.end()) {
      // The concrete run and the check disagree (an action that adds and
      // deletes one atom): no progress is possible.
      r.status = PolicyBuildResult::kNoPolicy;
      r.why = "the policy fails for an initial state it was built for: " + policy_failure_text(m, p, f);
      return r;
    }
    // This state came from the check and not from the sampler, so the sampler has to be told of
    // it.
    sampler.exclude(f.state);
    sample.push_back(std::move(s));
    if (b.left() <= 0) {
      r.status = PolicyBuildResult::kTimeLimit;
      r.why = "time limit reached";
      return r;
    }
  }
}
