// Removal of tagged atoms that cannot lead to a goal or a precondition, and
// the knowledge atoms true in the initial state.
#pragma once
#include <set>

#include "logic/literal_set.h"

#include "logic/clauses.h"
#include "tags/run_state.h"

class When;

namespace t0c {

inline auto& init_atoms = tag_state.init_atoms;

void clean_actions();
void clean_eff(LiteralSet& eff);
void clean_cond(When& w);
void clean_tags(lit2tags_t& table, const std::set<int>& todel);
void create_init_atoms();

}  // namespace t0c
