// Merge actions: K L follows from K L/t for every tag t of a covering set.
#pragma once
#include <cstddef>
#include <set>
#include <string>

#include "model/planner.h"
#include "tags/tagged_atoms.h"

namespace t0c {

using merge_set_t = std::set<std::set<int>>;

// Condition policies of a merge: what the merge of l over `tags` requires.
struct add_conds_all_tagged {
  void operator()(LiteralSet& cond, int l, const merge_set_t& tags) const {
    for (const std::set<int>& t : tags) cond.insert(tagged_t0c(l, t));
  }
};
struct add_no_conds {
  void operator()(LiteralSet&, int, const merge_set_t&) const {}
};

// A new merge action for l, numbered by merge_num, and its rule with the
// effects of knowing l; the conditions are the caller's.
void start_merge(int l, size_t& merge_num, Act& a, When& rule);
void finish_merge(Act& a, When& rule);

template <class Policy>
void do_one_merge(int l, size_t& merge_num, const merge_set_t& tags, const std::set<int>& precs, Policy add_cond) {
  Act a;
  When rule;
  start_merge(l, merge_num, a, rule);
  add_cond(rule.prec, l, tags);
  rule.prec.insert(precs.begin(), precs.end());
  finish_merge(a, rule);
}

}  // namespace t0c
