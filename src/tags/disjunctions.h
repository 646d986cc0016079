// The initial disjunctions the tag translation may merge over, their tag
// indexes, the width of the problem and the width check.
#pragma once
#include <map>
#include <set>
#include <vector>

#include "logic/clauses.h"
#include "tags/run_state.h"

namespace t0c {

inline auto& disjunctions = tag_state.disjunctions;
inline auto& tag2index = tag_state.tag2index;
inline auto& index2tag = tag_state.index2tag;
inline auto& c_i = tag_state.c_i;
inline auto& c_i_calculated = tag_state.c_i_calculated;
inline auto& precs_and_goals = tag_state.precs_and_goals;

// The first tag index that is not a literal.
int first_tag_var();

bool lit_accept_disjunction(int lit, const clause& d);
bool accept_disjunction(const clause& d);
void setup_I_disjunctions();
void print_width();
void obtain_I_disjunctions();
// One disjunction over the initial states (the models of `dnf`).
void obtain_s0_disjunctions(const std::set<std::set<int>>& dnf);
void obtain_prime_implicates();
// The width check: prints the width, or stops on an initial situation
// that is not in prime implicate form.
void calc_new_width();
void tags_in_merge(int g, std::set<int>& res);
// The same, without the copy: the entry stays valid for the whole run.
const std::set<int>& tags_in_merge(int g);

void reset_disjunctions();

}  // namespace t0c
