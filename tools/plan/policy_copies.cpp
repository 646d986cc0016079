/*
 * Encodes a set of concrete states as one classical planning task in which a single plan must work
 * for all of them. Every state gets its own copy of the changing atoms, as a pair for true and
 * false; other atoms are settled while the task is built. Copy 0 leads: an observation becomes one
 * action per outcome, applicable when copy 0 shows that outcome, and it drops the copies that
 * disagree. A dropped copy has all its atoms set true, so it meets every later precondition and
 * goal.
 */
#include "policy_copies.h"

#include <string>

namespace {

class Builder {
 public:
  Builder(const GroundModel& m, const std::vector<char>& changing, const std::vector<ConcreteState>& states)
      : m_(m), changing_(changing), states_(states) {
    const size_t n = states.size();
    // Literals are signed atom numbers, so index 0 stays unused. Atoms that never change keep
    // kNone, and changing_ must be tested before these tables are read.
    pos_.assign(n, std::vector<search::Atom>(m.initial.size(), kNone));
    neg_ = pos_;
    dropped_.assign(n, kNone);
    for (size_t i = 0; i < n; ++i) {
      for (size_t a = 1; a < m.initial.size(); ++a) {
        if (!changing[a]) continue;
        pos_[i][a] = b_.add_atom("p" + std::to_string(i) + "_" + std::to_string(a));
        neg_[i][a] = b_.add_atom("n" + std::to_string(i) + "_" + std::to_string(a));
        (states[i][a] ? init_ : init_neg_).push_back(states[i][a] ? pos_[i][a] : neg_[i][a]);
      }
      if (i > 0) dropped_[i] = b_.add_atom("dropped" + std::to_string(i));
    }
  }

  BeliefTask build() {
    BeliefTask t;
    for (size_t k = 0; k < m_.actions.size(); ++k) {
      const GroundAction& a = m_.actions[k];
      std::vector<search::Atom> pre;
      // Skipped actions must add no step either, since t.steps has to stay parallel to the task's
      // actions.
      if (!precondition(a.prec, pre)) continue;
      b_.add_action(a.pddl, pre);
      t.steps.push_back({false, static_cast<int>(k), 0, true});
      for (size_t i = 0; i < states_.size(); ++i) {
        rule(i, {}, a.eff);
        for (const GroundEffect& w : a.conds) rule(i, w.cond, w.eff);
      }
    }
    for (size_t k = 0; k < m_.observations.size(); ++k) {
      const GroundObservation& o = m_.observations[k];
      std::vector<search::Atom> pre;
      if (!precondition(o.prec, pre)) continue;
      for (int x : o.atoms)
        for (bool v : {true, false}) observe_action(t, static_cast<int>(k), x, v, pre);
    }
    std::vector<search::Atom> init = init_;
    init.insert(init.end(), init_neg_.begin(), init_neg_.end());
    b_.set_init(init);
    std::vector<search::Atom> goal;
    for (size_t i = 0; i < states_.size(); ++i)
      for (int g : m_.goal) {
        if (!needs(i, g, goal)) unreachable_goal_ = true;
      }
    // No rule adds this atom and it is not in the initial state, so the goal cannot be met.
    if (unreachable_goal_) goal.push_back(never_atom());
    b_.set_goal(goal);
    // Moves the task builder out, so build() can run once per object.
    t.task = std::move(b_).build();
    return t;
  }

 private:
  static constexpr search::Atom kNone = ~search::Atom{0};

  // The atom that stands for literal l in copy i (a changing atom).
  search::Atom copy_of(size_t i, int l) const {
    const size_t a = static_cast<size_t>(l < 0 ? -l : l);
    return l > 0 ? pos_[i][a] : neg_[i][a];
  }

  // Adds to `into` what copy i needs for literal l to hold where it is
  // kept; false when l can never hold in copy i while kept (the leader).
  bool needs(size_t i, int l, std::vector<search::Atom>& into) {
    const size_t a = static_cast<size_t>(l < 0 ? -l : l);
    // Needs no dropped atom: dropping sets both atoms of the pair. For a fixed atom 4 that is
    // false in state 2, literal 4 needs dropped2, whereas in copy 0 it rules the action out.
    if (changing_[a]) {
      into.push_back(copy_of(i, l));
      return true;
    }
    if (holds(states_[i], l)) return true;
    if (i == 0) return false;
    into.push_back(dropped_[i]);
    return true;
  }

  bool precondition(const std::vector<int>& prec, std::vector<search::Atom>& pre) {
    for (size_t i = 0; i < states_.size(); ++i)
      for (int l : prec)
        if (!needs(i, l, pre)) return false;
    return true;
  }

  // The effect `eff` under condition `cond` in copy i, while it is kept.
  void rule(size_t i, const std::vector<int>& cond, const std::vector<int>& eff) {
    if (eff.empty()) return;
    std::vector<search::Atom> cpos, cneg, adds, dels;
    for (int l : cond) {
      const size_t a = static_cast<size_t>(l < 0 ? -l : l);
      if (changing_[a])
        cpos.push_back(copy_of(i, l));
      else if (!holds(states_[i], l))
        return;
    }
    // Without this, effects would delete atoms of a dropped copy, which must all stay true.
    if (i > 0) cneg.push_back(dropped_[i]);
    for (int e : eff) {
      // Effect -5 adds the false atom of 5 and deletes the true one, so a kept copy has exactly
      // one of the pair.
      adds.push_back(copy_of(i, e));
      dels.push_back(copy_of(i, -e));
    }
    b_.add_rule(cpos, cneg, adds, dels);
  }

  void observe_action(BeliefTask& t, int k, int x, bool v, const std::vector<search::Atom>& pre_all) {
    // For x = 5 and v = false, lit is -5: copy 0 needs n0_5, and copy 1 is dropped if p1_5 holds.
    const int lit = v ? x : -x;
    std::vector<search::Atom> pre = pre_all;
    if (!needs(0, lit, pre)) return;
    b_.add_action(m_.observations[static_cast<size_t>(k)].pddl + (v ? "+" : "-") + std::to_string(x), pre);
    t.steps.push_back({true, k, x, v});
    for (size_t i = 1; i < states_.size(); ++i) {
      // Copy i disagrees when -lit holds in it.
      std::vector<search::Atom> cpos;
      if (changing_[static_cast<size_t>(x)])
        cpos.push_back(copy_of(i, -lit));
      else if (holds(states_[i], lit))
        continue;
      std::vector<search::Atom> adds{dropped_[i]};
      for (size_t a = 1; a < m_.initial.size(); ++a)
        if (changing_[a]) {
          adds.push_back(pos_[i][a]);
          adds.push_back(neg_[i][a]);
        }
      // Nothing is deleted here, and no rule deletes a dropped atom, so a drop lasts for the rest
      // of the plan.
      b_.add_rule(cpos, {}, adds, {});
    }
  }

  search::Atom never_atom() {
    if (never_ == kNone) never_ = b_.add_atom("never");
    return never_;
  }

  const GroundModel& m_;
  const std::vector<char>& changing_;
  const std::vector<ConcreteState>& states_;
  search::TaskBuilder b_;
  std::vector<std::vector<search::Atom>> pos_, neg_;
  std::vector<search::Atom> dropped_, init_, init_neg_;
  search::Atom never_ = kNone;
  bool unreachable_goal_ = false;
};

}  // namespace


// The set must hold at least one state, because copy 0 is read without a check.
BeliefTask make_belief_task(const GroundModel& m, const std::vector<char>& changing, const std::vector<ConcreteState>& states) {
  return Builder(m, changing, states).build();
}
