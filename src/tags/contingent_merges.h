// Merges of contingent problems: a tag also counts as settled when it is
// known to have been false at time 0 (K0 atoms), by enumerating every
// combination (-cfm) or through settled atoms SL/t (-csl).
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include "tags/merges.h"
#include "tags/run_state.h"

namespace t0c {

// (literal, single-literal tag) -> settled atom "S_" + tagged name.
inline auto& tags_t0c_sl = tag_state.tags_t0c_sl;

int tagged_t0c_sl(int l, const std::set<int>& xis);

struct add_conds_sl_tagged {
  void operator()(LiteralSet& cond, int l, const merge_set_t& tags) const {
    for (const std::set<int>& t : tags) cond.insert(tagged_t0c_sl(l, t));
  }
};

void do_contingent_merges(int l, size_t& merge_num, const merge_set_t& tags);
void do_all_merges(int l, size_t& merge_num, const merge_set_t& tags);
void create_sl_rules(int l, size_t& merge_num, const merge_set_t& tags);

}  // namespace t0c
