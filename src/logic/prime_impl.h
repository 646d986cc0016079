// Prime implicates of a clause set by ordered resolution.
#pragma once
#include <set>
#include <utility>
#include <vector>

#include "logic/clauses.h"

namespace prime_impl {

// (variable, order index): smaller indexes are eliminated first.
using order_t = std::vector<std::pair<int, int>>;

struct Comp {
  bool operator()(const std::pair<int, int>& a, const std::pair<int, int>& b) const { return a.second < b.second; }
};

// The state of the logic folder, in one object: `logic_state` lives from the
// start of a run to the start of the next, when reset_logic_state gives it
// back its value at program start.
struct LogicState {
  int saved = 0;  // clauses removed by the filter so far, over all calls
};
extern LogicState logic_state;

inline auto& saved = logic_state.saved;

// Puts into `pi` the prime implicates of `cs` resolving on the variables of
// `order` (sorted in place). With `desired_vars_init` >= 0, clauses that keep
// a literal below it of an already eliminated variable are not resolved
// further. Returns `saved`. Stops the run if the theory is unsatisfiable.
int get(const clauses& cs, order_t& order, clauses& pi, int desired_vars_init);

// Removes from the bucket of `var` the clauses the filter above drops.
void filter(clauses& cs, const std::set<int>& processed, int var, int desired_vars_init);

}  // namespace prime_impl

void reset_logic_state();
