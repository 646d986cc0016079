// Flags set and derived by the option parser. Each case runs in a child
// process, since the flags are process-wide and set once per run.
#include "base/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Parses `args` (after the program name) in a child and exits 0 when
// `check` holds afterwards.
void expect_flags(std::vector<std::string> args, const std::function<bool()>& check) {
  std::string trace;
  for (const std::string& a : args) trace += a + " ";
  SCOPED_TRACE(trace);
  EXPECT_EXIT(
      {
        std::cout.setstate(std::ios::badbit);  // the echo is not of interest here
        std::vector<std::string> all{"kovrin"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        parseArg(static_cast<int>(all.size()), argv.data());
        std::_Exit(check() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(OptionsDeathTest, Defaults) {
  expect_flags({"d", "p"}, [] {
    return verbose == 0 && pddl_name == "new" && !use_t0c && !use_kp && !use_merge_act &&
           use_merge_only_goals_and_precs && use_only_I_disjunctions && !use_s0s && !use_simple_cancellation &&
           use_relevance && use_clause_b_tags && t0c::max_size_tag == INT_MAX && !only_check_new_width &&
           use_clean_actions && !use_full_propagation && !use_delete_free && !use_oneof_or && use_short_names &&
           !use_table_short && !use_no_cost_closures && !use_assumptions_on_tags && !use_costs && !use_new_tag_gen &&
           !use_contingent && use_obs_variables && use_k_preconds && !use_contingent_fail_check &&
           !use_contingent_full_merge && !use_contingent_sl_merges && !use_delete_closure_sl &&
           use_contingent_active_pred && use_contingent_active_pred_disj && !use_contingent_obs_nondeter &&
           !use_contingent_obs_determ && !use_contingent_knl_imply && !use_contingent_kt_imply &&
           !use_contingent_mnl_imply && !use_contingent_mt_imply && !use_contingent_m_rules &&
           !use_contingent_k0_prop && !use_merge_act_k0 && !use_merge_act_m && !use_merge_act_m_old &&
           !use_merge_act_m0 && !use_contingent_k0 && !use_contingent_m0 && !use_contingent_m && !merge_act::allow_flag &&
           !use_negative_preconditions;
  });
}

TEST(OptionsDeathTest, SettersAndToggles) {
  expect_flags({"-t0", "-t0", "-mac", "-mac", "d", "p"}, [] { return use_t0c && !use_merge_act; });
  expect_flags({"-sn", "-obs", "-cnap", "-cnamac", "-nr", "-mog", "d", "p"}, [] {
    return !use_short_names && !use_obs_variables && !use_contingent_active_pred && !use_contingent_active_pred_disj &&
           !use_relevance && !use_merge_only_goals_and_precs;
  });
  expect_flags({"-fct", "-npc", "-ncb", "-cw", "-nca", "-or", "-af", "-kp", "-df", "-cost", "d", "p"}, [] {
    return use_contingent && !use_k_preconds && !use_clause_b_tags && only_check_new_width && !use_clean_actions &&
           use_oneof_or && merge_act::allow_flag && use_kp && use_delete_free && use_costs;
  });
  expect_flags({"-npc", "-npc", "-fct", "-fct", "d", "p"}, [] { return !use_k_preconds && use_contingent; });
  expect_flags({"-npre", "-npre", "d", "p"}, [] { return use_negative_preconditions; });
  expect_flags({"-v", "15", "-s", "out", "-maxt", "3", "d", "p"},
               [] { return verbose == 15 && pddl_name == "out" && t0c::max_size_tag == 3; });
  expect_flags({"-v", " +7x", "-maxt", "99999999999", "d", "p"},
               [] { return verbose == 7 && t0c::max_size_tag == INT_MAX; });
  expect_flags({"-v", "-3", "-v", "junk", "d", "p"}, [] { return verbose == 0; });
  expect_flags({"-maxt", "0", "d", "p"}, [] { return t0c::max_size_tag == 0; });
}

TEST(OptionsDeathTest, MultiFlagOptionsApplyInOrder) {
  expect_flags({"-s0", "-d", "d", "p"}, [] {
    return use_only_I_disjunctions && !use_s0s && use_simple_cancellation && use_merge_only_goals_and_precs;
  });
  expect_flags({"-d", "-s0", "d", "p"}, [] { return !use_only_I_disjunctions && use_s0s; });
  expect_flags({"-s0", "-f", "d", "p"},
               [] { return !use_only_I_disjunctions && !use_s0s && !use_simple_cancellation; });
  expect_flags({"-d", "-f", "d", "p"}, [] { return !use_only_I_disjunctions && !use_s0s; });
  expect_flags({"-mog", "-s0", "d", "p"}, [] { return use_merge_only_goals_and_precs; });
  expect_flags({"-sc", "-s0", "-sc", "d", "p"}, [] { return !use_simple_cancellation; });
}

TEST(OptionsDeathTest, DerivedFlags) {
  expect_flags({"-cfm", "d", "p"}, [] { return use_contingent_k0 && !use_contingent_m0 && !use_contingent_m; });
  expect_flags({"-csl", "d", "p"}, [] { return use_contingent_k0; });
  expect_flags({"-ckit", "d", "p"}, [] { return use_contingent_k0; });
  expect_flags({"-ckinl", "-cfc", "d", "p"}, [] { return use_contingent_k0 && use_contingent_fail_check; });
  expect_flags({"-cod", "d", "p"},
               [] { return !use_k_preconds && use_contingent_m && !use_contingent_m0 && !use_contingent_k0; });
  expect_flags({"-cmr", "d", "p"}, [] { return use_contingent_m && use_k_preconds; });
  expect_flags({"-cminl", "d", "p"}, [] { return use_contingent_m0 && use_contingent_m && !use_contingent_k0; });
  expect_flags({"-cmit", "d", "p"}, [] { return use_contingent_m0 && use_contingent_m; });
  expect_flags({"-cpropk0", "-cond", "d", "p"}, [] {
    return use_contingent_k0_prop && use_contingent_obs_nondeter && !use_contingent_k0 && !use_contingent_m;
  });
  // Options after the first file argument are not applied.
  expect_flags({"d", "-cod", "p"}, [] { return use_k_preconds && !use_contingent_obs_determ; });
}

}  // namespace
