// The execution of a sequence of ground actions, step by step, as a
// propositional formula over the open initial atoms, with CaDiCaL deciding
// whether a precondition or the goal can fail. Shared by the check of plans
// and that of policies; a policy's branches are told apart by guard
// literals: a branch's guard implies the outcomes observed on its way, and
// every question is asked under the current guard.
//
// Cost: one solver variable per open initial atom, per atom a step may
// change, per conditional effect with more than one open condition; one
// incremental SAT call per step that has an open precondition.
#pragma once
#include <cadical.hpp>

#include <initializer_list>
#include <utility>
#include <vector>

#include "ground_model.h"

class Encoder {
 public:
  explicit Encoder(const GroundModel& m);

  bool has_initial_state() { return solve() == kSat; }

  // Literal of the problem -> solver literal in the current state.
  int value(int l) const { return l > 0 ? cur_[l] : -cur_[-l]; }

  // The open initial atoms of the last model, as literals.
  std::vector<int> model_state();

  // A failing precondition literal in some state reachable under the guard,
  // or 0; when none fails the precondition becomes a fact of the states that
  // follow under the guard.
  int failing_precondition(const std::vector<int>& prec);

  // Questions about many steps at once, for long runs of steps: the solver
  // literals of problem literals now; whether some state under the guard
  // makes one of `lits` false (a model is then at hand); the value of a
  // solver literal in that model; facts that hold under the guard.
  std::vector<int> values(const std::vector<int>& problem_lits) const;
  bool some_false(const std::vector<int>& lits);
  bool false_in_model(int lit) { return lit != kTrue && (lit == -kTrue || solver_.val(lit) < 0); }
  void add_facts(const std::vector<int>& lits);

  // Applies `a`: conditions read the state before the step, deletes apply
  // before adds. Reports one atom that some reachable state both adds and
  // deletes, with that state.
  void apply(const GroundAction& a, int& add_delete_atom, std::vector<int>& add_delete_state);

  // A failing goal literal or clause in some state reachable under the
  // guard; empty when the goal holds in every one.
  std::vector<int> failing_goal();

  // The current state and guard, to come back to after a branch.
  struct Mark {
    std::vector<int> state;
    int guard;
  };
  Mark mark() const { return {cur_, guard_}; }
  void restore(Mark m) {
    cur_ = std::move(m.state);
    guard_ = m.guard;
  }

  // Enters the branch where the problem literal `l` holds now; false (and
  // the guard unchanged) when no reachable state under the guard has it.
  bool enter_branch(int l);
  // Ends a branch for good: its clauses are satisfied from now on, and the
  // solver drops them instead of propagating them in every later question.
  // Without it the work of each question grows with every branch checked.
  void close_branch(int guard);
  int guard() const { return guard_; }
  // An initial state of the branch last entered.
  const std::vector<int>& branch_state() const { return branch_state_; }

 private:
  static constexpr int kTrue = 1;
  static constexpr int kSat = 10;

  int fresh() { return ++vars_; }
  int solve();

  // Adds a clause that holds under the current guard (every clause of a
  // branch is, so that closing the branch retires them all); literals of
  // constant value are folded away.
  void clause(const std::vector<int>& lits);
  void clause(std::initializer_list<int> lits) {
    clause_buf_.assign(lits);
    clause(clause_buf_);
  }
  void guarded_clause(std::initializer_list<int> lits);
  // A clause that holds everywhere.
  void raw_clause(const std::vector<int>& lits);
  void raw_clause(std::initializer_list<int> lits) {
    clause_buf_.assign(lits);
    raw_clause(clause_buf_);
  }

  // Solver literal of a conjunction of condition literals.
  int condition(const std::vector<int>& lits);
  void note_effect(int e, int cond);
  int add_delete(std::vector<int>& state);
  // The atom's literal after the step: adds, or the old value and no delete.
  void update(int x);

  const GroundModel& model_;
  CaDiCaL::Solver solver_;
  int vars_ = 1;
  int guard_ = 0;  // 0: the root, no outcome observed
  std::vector<int> cur_;
  std::vector<std::pair<int, int>> open_;  // (atom, its initial variable)
  std::vector<std::vector<int>> add_of_, del_of_;
  std::vector<int> branch_state_;
  std::vector<int> touched_, cond_, buf_, scratch_, clause_buf_, flags_, flag_atoms_;
};
