// Process-wide translation options, set once by the command line parser.
#pragma once
#include <iosfwd>
#include <string>

extern int verbose;
extern std::string pddl_name;
extern bool use_t0c;
extern bool use_kp;
extern bool use_merge_act;
extern bool use_merge_only_goals_and_precs;
extern bool use_only_I_disjunctions;
extern bool use_s0s;
extern bool use_simple_cancellation;
extern bool use_relevance;
extern bool use_clause_b_tags;
extern bool only_check_new_width;
extern bool use_clean_actions;
extern bool use_full_propagation;
extern bool use_delete_free;
extern bool use_oneof_or;
extern bool use_short_names;
extern bool use_table_short;
extern bool use_no_cost_closures;
extern bool use_assumptions_on_tags;
extern bool use_costs;
extern bool use_new_tag_gen;
extern bool use_contingent;
extern bool use_obs_variables;
extern bool use_k_preconds;
extern bool use_contingent_fail_check;
extern bool use_contingent_full_merge;
extern bool use_contingent_sl_merges;
extern bool use_delete_closure_sl;
extern bool use_contingent_active_pred;
extern bool use_contingent_active_pred_disj;
extern bool use_contingent_obs_nondeter;
extern bool use_contingent_obs_determ;
extern bool use_contingent_knl_imply;
extern bool use_contingent_kt_imply;
extern bool use_contingent_mnl_imply;
extern bool use_contingent_mt_imply;
extern bool use_contingent_m_rules;
extern bool use_contingent_k0_prop;
extern bool use_merge_act_k0;
extern bool use_merge_act_m;
extern bool use_merge_act_m_old;
extern bool use_merge_act_m0;
extern bool use_contingent_k0;
extern bool use_contingent_m0;
extern bool use_contingent_m;
// Negated preconditions on atoms that actions change are kept and required
// as known false instead of stopping the run.
extern bool use_negative_preconditions;
// Follows the error that stops a run on such a precondition without -npre.
inline constexpr const char* negative_preconditions_hint =
    "Option -npre translates them: each one is then required as known false";

// Switches fixed at build time.
constexpr bool use_propagation = true;
constexpr bool use_filter = true;
constexpr bool use_new_clean_actions = true;
constexpr bool use_contingent_heuristic = true;
constexpr bool use_contingent_act_comp = false;
constexpr bool use_t0 = false;

namespace t0c {
extern int max_size_tag;
}
namespace merge_act {
extern bool allow_flag;
}

// Parses the arguments after the program name; ends the process on a usage error.
void parseArg(int argc, char** argv);
// Prints the help text and ends the process with status 1.
[[noreturn]] void usage(std::ostream& out);
