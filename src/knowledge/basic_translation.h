// The basic knowledge translation of the ground actions.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "knowledge/run_state.h"
#include "logic/literal_set.h"

// These names are references into the single knowledge_state object, so writing through them
// changes the shared tables. reset_knowledge_state assigns to that object in place, which keeps
// the references valid from one run to the next.
inline auto& assert_lit_func = knowledge_state.assert_lit_func;
inline auto& k_0_done = knowledge_state.k_0_done;
inline auto& old_num_lit_eff = knowledge_state.old_num_lit_eff;
inline auto& t0_fail_pred_n = knowledge_state.t0_fail_pred_n;
inline auto& tag_rules = knowledge_state.tag_rules;

// Takes base by reference; make_k_1_dynamic passes k_base itself.
void make_k_0(const std::string& mod, int& base, bool use_cancel, bool trans_prec);
void make_k_0_prec(const std::string& mod, int base);
void assert_lit(int lit, LiteralSet& eff, bool do_cancel, bool do_prop, bool do_delete);
void add_assert_lit(lit_map_f f);
void check_contradiction(const std::string& prefix, lit_map_f f);
void del_neg_effects();
