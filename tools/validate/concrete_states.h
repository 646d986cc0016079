// Concrete states of a ground model, one value per atom, and initial states
// drawn from the initial situation by SAT: the policy builder plans for a
// sample of them and --simulate runs a policy in one.
//
// Cost: a state is one byte per atom; applying an action visits its
// literals once. Each drawn initial state costs one SAT call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ground_model.h"

using ConcreteState = std::vector<char>;  // by atom: 1 true, 0 false

bool holds(const ConcreteState& s, int literal);
bool holds_all(const ConcreteState& s, const std::vector<int>& literals);
bool goal_holds(const GroundModel& m, const ConcreteState& s);
// The state after `a`: conditions read the state before the step, deletes
// apply before adds (an atom both added and deleted ends up true).
ConcreteState progress(const GroundAction& a, const ConcreteState& s);
// The full state of an initial state given by its open atoms (literals).
ConcreteState initial_concrete(const GroundModel& m, const std::vector<int>& open_literals);

// Draws initial states the initial situation allows, each new one differing
// from those drawn before; with a seed, the open atoms' values are drawn at
// random first.
class InitialStateSampler {
 public:
  explicit InitialStateSampler(const GroundModel& m, uint64_t seed = 0);
  ~InitialStateSampler();
  // An initial state not given before, as open-atom literals; false when
  // there is none left.
  bool next(std::vector<int>& open_literals);
  // Rules out a state given from elsewhere (a counterexample).
  void exclude(const std::vector<int>& open_literals);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The open atoms of an initial state from the text "(a b) (c)": the atoms
// named are true, every other open atom false. Returns an error message, or
// empty; the state need not satisfy the initial situation (see allowed()).
std::string parse_initial_state(const GroundModel& m, const std::string& text, std::vector<int>& open_literals);
// Whether the initial situation allows the state.
bool allowed(const GroundModel& m, const std::vector<int>& open_literals);
