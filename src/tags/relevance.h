// Relevance between literals: which literals can influence which others
// through conditional effects, and towards observable literals.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tags/lit_set.h"

namespace t0c {

// What relevance hands out, for one run (until reset_relevance()).
struct RelevanceTables {
  // Obs-relevance, indexed by atom: the positive table holds the sets of a,
  // the negative one those of -a.
  std::vector<LitSet> relevant_obs, relevant_n_obs;
  // Whether relevance was computed in this run. Without it every relevance
  // question answers "relevant", which only adds tagged atoms.
  bool relevance_computed = false;
};
extern RelevanceTables relevance_tables;
inline auto& relevant_obs = relevance_tables.relevant_obs;
inline auto& relevant_n_obs = relevance_tables.relevant_n_obs;
inline auto& relevance_computed = relevance_tables.relevance_computed;

void calc_relevant();
void calc_relevant_obs();
void calc_single_clause(const std::set<int>& d);

// The set of literals l is relevant to (rel(l)), and its inverse.
const LitSet& rel(int l);
const LitSet& rev_rel(int l);
// The obs-relevance set of l.
const LitSet& rel_obs(int l);
// Whether x is in rel_obs(l).
bool obs_relevant(int l, int x);

bool is_relevant_star(int l, int l2);
// is_relevant_star(t, x), or x obs-relevant to t.
bool relevant_to(int t, int x);

// s gets l and its unit-propagation closure under the initial clauses.
void implies_with_init(int l, std::set<int>& s);
// s becomes the literals known initially plus l, closed the same way.
void implies_with_init_and_known(int l, std::set<int>& s);

// Calls f, in ascending order, on every literal of `among` (sorted) that is
// in implies_with_init_and_known(l), printing the same trace, without
// building the set: the literals known initially can run to the hundred
// thousands.
void for_each_implied_with_known(int l, const std::vector<int>& among, const std::function<void(int)>& f);

// Appends the trace form of literal x: its atom's name, then "(x) ".
void append_lit_text(std::string& out, int x);

// Empties the tables and caches (for tests that run several problems).
void reset_relevance();

}  // namespace t0c

// Puts every relevance table and cache back to its value at program start
// (as t0c::reset_relevance()); the driver calls it before each run.
void reset_relevance_state();
