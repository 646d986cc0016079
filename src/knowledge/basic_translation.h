// The basic knowledge translation of the ground actions.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "logic/literal_set.h"

using lit_map_f = int (*)(int);

extern std::vector<lit_map_f> assert_lit_func;
extern std::map<std::string, bool> k_0_done;
extern size_t old_num_lit_eff;
extern int t0_fail_pred_n;

// What the tag translation adds to the K effects of a literal: its support
// and cancellation rules at the empty tag. The driver installs them for the
// tag translation (-t0); that translation needs them.
struct TagRules {
  void (*support)(int lit, LiteralSet& eff, bool do_cancel) = nullptr;
  void (*cancellation)(int lit, LiteralSet& eff) = nullptr;
};
extern TagRules tag_rules;

void make_k_0(const std::string& mod, int& base, bool use_cancel, bool trans_prec);
void make_k_0_prec(const std::string& mod, int base);
void assert_lit(int lit, LiteralSet& eff, bool do_cancel, bool do_prop, bool do_delete);
void add_assert_lit(lit_map_f f);
void check_contradiction(const std::string& prefix, lit_map_f f);
void del_neg_effects();
