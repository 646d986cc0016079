#include "base/options.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "base/errors.h"

int verbose = 0;
std::string pddl_name = "new";
bool use_t0c = false;
bool use_kp = false;
bool use_merge_act = false;
bool use_merge_only_goals_and_precs = true;
bool use_only_I_disjunctions = true;
bool use_s0s = false;
bool use_simple_cancellation = false;
bool use_relevance = true;
bool use_clause_b_tags = true;
bool only_check_new_width = false;
bool use_clean_actions = true;
bool use_full_propagation = false;
bool use_delete_free = false;
bool use_oneof_or = false;
bool use_short_names = true;
bool use_table_short = false;
bool use_no_cost_closures = false;
bool use_assumptions_on_tags = false;
bool use_costs = false;
bool use_new_tag_gen = false;
bool use_contingent = false;
bool use_obs_variables = true;
bool use_k_preconds = true;
bool use_contingent_fail_check = false;
bool use_contingent_full_merge = false;
bool use_contingent_sl_merges = false;
bool use_delete_closure_sl = false;
bool use_contingent_active_pred = true;
bool use_contingent_active_pred_disj = true;
bool use_contingent_obs_nondeter = false;
bool use_contingent_obs_determ = false;
bool use_contingent_knl_imply = false;
bool use_contingent_kt_imply = false;
bool use_contingent_mnl_imply = false;
bool use_contingent_mt_imply = false;
bool use_contingent_m_rules = false;
bool use_contingent_k0_prop = false;
bool use_merge_act_k0 = false;
bool use_merge_act_m = false;
bool use_merge_act_m_old = false;
bool use_merge_act_m0 = false;
bool use_contingent_k0 = false;
bool use_contingent_m0 = false;
bool use_contingent_m = false;
bool use_negative_preconditions = false;

namespace t0c {
int max_size_tag = 2147483647;
}

namespace {

// The flag section of the help text; an empty entry is a blank line.
const char* const help_lines[] = {
    "  -t0              Use atoms L/xi, that guarantee L if xi is true at t=0.",
    "  -mac             merge:  AND_L' K-L' -> KL",
    "  -cdisjm          merge:  AND_L' M-L' -> ML.",
    "",
    "  -cond            ND observation actions.",
    "  -cod             D observations, introduces M-Literals, changes the precons.",
    "",
    "  -ckinl           merge imply: KL/t & K-L -> K-t",
    "  -cminl           merge imply: KL/t & M-L -> M-t",
    "  -ckit            merge KL/t & Kt -> KL",
    "  -cmit            merge KL/t & Mt -> ML",
    "  -cdisjk0         merge:  AND_t' K-t'@0 -> Kt@0.",
    "  -cdisjm0         merge:  AND_t' M-t'@0 -> Mt@0.",
    "  -cpropk0         propagate k -> k@0 and m -> m@0 when lit is static",
    "  -csl             full merge, introduces SL/xi atoms",
    "  -cfm             full merge. A lot of actions!",
    "  -obs             Don't use Obs(x) for observations. Use Mx",
    "",
    "  -mog             merge of everything (not only goal and preconds).",
    "  -fp              use Full Propagation: ramification KL -> KL/t in many cases",
    "  -cfc             Problem fails when Kx & K-x",
    "  -cmr             MC -> ML",
    "  -fct             force contingent: move preconds.",
    "  -npc             no use of preconditions (force conformant).",
    "  -dsl             Add also DELETE_CLOSURE for using SL/xi",
    "  -cnap            dishabilitate HABILITATE flags...",
    "  -cnamac          stop using HABILITATE flags for -mac and -cdisjk0",
    "  -sn              DON'T use SHORT unreadable names. (i.e short by default)",
    "  -tsn             print table of equivalence between short names and K_L/t",
    "  -ncc             no cost to closures",
    "  -ass             uses 'assumptions' to get out of deadends",
    "  -cost            habilitate action costs",
    "  -npre            negative preconditions on atoms that actions change are required as known false",
    "  -v <n>           Set verbosity level to <n>. Useful values are 5, 10, 15, and 20.",
};

// Every flag. A flag with several rows sets several fields, in this order;
// the first row of a flag carries its meaning (README.md lists them).
struct OptionRow {
  enum class Action { flip, set_true, set_false, number, count, text };  // count: a number >= 0
  const char* flag;
  Action action;
  bool* toggle;       // flip, set_true, set_false
  int* number;        // number, count
  std::string* text;  // text
  const char* meaning;
};
using A = OptionRow::Action;
const OptionRow option_rows[] = {
    {"-v", A::number, nullptr, &verbose, nullptr, "verbosity level of the trace (5, 10, 15, 20 are useful)"},
    {"-s", A::text, nullptr, nullptr, &pddl_name,
     "prefix of the written files <prefix>-d.pddl and <prefix>-p.pddl (default new)"},
    {"-maxt", A::count, nullptr, &t0c::max_size_tag, nullptr, "largest tag kept, in atoms (a number >= 0)"},
    {"-mac", A::flip, &use_merge_act, nullptr, nullptr, "merge actions AND_L' K-L' -> KL"},
    {"-cdisjm", A::flip, &use_merge_act_m, nullptr, nullptr, "merge actions AND_L' M-L' -> ML"},
    {"-old_cdisjm", A::flip, &use_merge_act_m_old, nullptr, nullptr, "the earlier form of the -cdisjm merges"},
    {"-cdisjk0", A::flip, &use_merge_act_k0, nullptr, nullptr, "merge actions AND_t' K-t'@0 -> Kt@0"},
    {"-cdisjm0", A::flip, &use_merge_act_m0, nullptr, nullptr, "merge actions AND_t' M-t'@0 -> Mt@0"},
    {"-cond", A::flip, &use_contingent_obs_nondeter, nullptr, nullptr, "nondeterministic observation actions"},
    {"-cod", A::flip, &use_contingent_obs_determ, nullptr, nullptr,
     "deterministic observations; introduces M literals and moves the preconditions"},
    {"-ckinl", A::flip, &use_contingent_knl_imply, nullptr, nullptr, "merge imply KL/t & K-L -> K-t"},
    {"-cminl", A::flip, &use_contingent_mnl_imply, nullptr, nullptr, "merge imply KL/t & M-L -> M-t"},
    {"-ckit", A::flip, &use_contingent_kt_imply, nullptr, nullptr, "merge KL/t & Kt -> KL"},
    {"-cmit", A::flip, &use_contingent_mt_imply, nullptr, nullptr, "merge KL/t & Mt -> ML"},
    {"-cpropk0", A::flip, &use_contingent_k0_prop, nullptr, nullptr,
     "propagate k -> k@0 and m -> m@0 when the literal is static"},
    {"-csl", A::flip, &use_contingent_sl_merges, nullptr, nullptr, "full merge with SL/xi atoms"},
    {"-cfm", A::flip, &use_contingent_full_merge, nullptr, nullptr, "full merge (many actions)"},
    {"-obs", A::flip, &use_obs_variables, nullptr, nullptr, "observations as M atoms instead of Obs(x) atoms"},
    {"-mog", A::flip, &use_merge_only_goals_and_precs, nullptr, nullptr,
     "merge every atom, not only goals and preconditions"},
    {"-fp", A::flip, &use_full_propagation, nullptr, nullptr,
     "full propagation: ramification KL -> KL/t in many cases"},
    {"-cfc", A::flip, &use_contingent_fail_check, nullptr, nullptr,
     "the problem fails when Kx and K-x hold (needs -ckinl)"},
    {"-cmr", A::flip, &use_contingent_m_rules, nullptr, nullptr, "rules MC -> ML"},
    {"-dsl", A::flip, &use_delete_closure_sl, nullptr, nullptr, "also DELETE_CLOSURE actions for SL/xi"},
    {"-cnap", A::flip, &use_contingent_active_pred, nullptr, nullptr, "no HABILITATE flags"},
    {"-cnamac", A::flip, &use_contingent_active_pred_disj, nullptr, nullptr,
     "no HABILITATE flags for -mac and -cdisjk0"},
    {"-sn", A::flip, &use_short_names, nullptr, nullptr, "readable names instead of the short ones"},
    {"-tsn", A::flip, &use_table_short, nullptr, nullptr, "print the table from short names to K_L/t"},
    {"-ncc", A::flip, &use_no_cost_closures, nullptr, nullptr, "closures cost nothing"},
    {"-ass", A::flip, &use_assumptions_on_tags, nullptr, nullptr, "assumption actions to get out of dead ends"},
    {"-cost", A::flip, &use_costs, nullptr, nullptr, "action costs"},
    {"-sc", A::flip, &use_simple_cancellation, nullptr, nullptr,
     "simple cancellation: deletes translated incompletely, faster"},
    {"-df", A::flip, &use_delete_free, nullptr, nullptr, "drop the negative effects"},
    {"-nr", A::flip, &use_relevance, nullptr, nullptr, "tags without the relevance analysis"},
    {"-t0", A::set_true, &use_t0c, nullptr, nullptr,
     "atoms L/xi, L is true if xi is true at t=0 (the tag translation)"},
    {"-fct", A::set_true, &use_contingent, nullptr, nullptr,
     "force the contingent translation: move the preconditions"},
    {"-npc", A::set_false, &use_k_preconds, nullptr, nullptr, "no preconditions (force conformant)"},
    {"-f", A::set_false, &use_simple_cancellation, nullptr, nullptr,
     "tags from combinations of the disjunctions, full cancellation"},
    {"-f", A::set_false, &use_only_I_disjunctions, nullptr, nullptr, nullptr},
    {"-f", A::set_false, &use_s0s, nullptr, nullptr, nullptr},
    {"-d", A::set_true, &use_only_I_disjunctions, nullptr, nullptr,
     "tags from the initial disjunctions only (the default)"},
    {"-d", A::set_false, &use_s0s, nullptr, nullptr, nullptr},
    {"-s0", A::set_true, &use_s0s, nullptr, nullptr, "the models of the initial situation as tags (runs relsat)"},
    {"-s0", A::set_false, &use_only_I_disjunctions, nullptr, nullptr, nullptr},
    {"-s0", A::set_true, &use_merge_only_goals_and_precs, nullptr, nullptr, nullptr},
    {"-s0", A::set_true, &use_simple_cancellation, nullptr, nullptr, nullptr},
    {"-ncb", A::set_false, &use_clause_b_tags, nullptr, nullptr, "no tags from the clauses b"},
    {"-cw", A::set_true, &only_check_new_width, nullptr, nullptr, "compute the width of the problem and stop"},
    {"-nca", A::set_false, &use_clean_actions, nullptr, nullptr, "keep the actions the cleaning would remove"},
    {"-or", A::set_true, &use_oneof_or, nullptr, nullptr, "read oneof as or"},
    {"-af", A::set_true, &merge_act::allow_flag, nullptr, nullptr, "flagged merge rules for non-static disjunctions"},
    {"-kp", A::set_true, &use_kp, nullptr, nullptr, "the K1 translation with dynamic knowledge"},
    {"-npre", A::set_true, &use_negative_preconditions, nullptr, nullptr,
     "negative preconditions on atoms that actions change are required as known false"},
};

// strtol semantics, saturated to the range of int.
int read_int(const std::string& s) {
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

[[noreturn]] void fail(const char* message) {
  std::cout << message << std::endl;
  end_run(ExitStatus::usage);
}

}  // namespace

void usage(std::ostream& out) {
  out << "\n"
      << "usage: kovrin {-s <prefix>} {FLAGS} <domain> <problem>\n"
      << "\n"
      << "\tCompiles the conformant PDDL problem specified in the domain and problem file\n"
      << "\tinto a classical problem on files <prefix>-d.pddl and <prefix>-p.pddl.\n\n"
      << "\tdefault prefix = 'new'\n"
      << "\tThis transformation is not complete, but sound. \n"
      << "\tRequires an ADL classical planner\n"
      << "\n"
      << "Flags:\n"
      << "\n";
  for (const char* line : help_lines) out << line << "\n";
  out << "\n\n";
  out.flush();
  end_run(ExitStatus::usage);
}

void parseArg(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(argc > 1 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) {
    std::cout << argv[i] << std::endl;
    args.emplace_back(argv[i]);
  }

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    bool matched = false;
    for (const OptionRow& row : option_rows) {
      if (a != row.flag) continue;
      matched = true;
      switch (row.action) {
        case A::flip:
          *row.toggle = !*row.toggle;
          break;
        case A::set_true:
          *row.toggle = true;
          break;
        case A::set_false:
          *row.toggle = false;
          break;
        case A::number:
        case A::count:
        case A::text:
          // A value option standing last has nothing to read.
          if (i + 1 >= args.size()) usage(std::cout);
          ++i;
          if (row.action == A::text) {
            *row.text = args[i];
          } else {
            *row.number = read_int(args[i]);
            if (row.action == A::count && *row.number < 0) fail("-maxt <n> with <n> a number > 0");
          }
          break;
      }
    }
    if (matched) continue;
    if (!a.empty() && a[0] == '-') usage(std::cout);
    break;  // first file argument
  }

  if (use_contingent_knl_imply || use_contingent_kt_imply || use_contingent_full_merge || use_contingent_sl_merges)
    use_contingent_k0 = true;
  if (use_contingent_obs_determ) use_k_preconds = false;
  if (use_merge_act_k0 && !use_contingent_k0) fail("-cdisjk0 requires that atoms k0 are being used");
  if (use_contingent_mnl_imply || use_contingent_mt_imply) use_contingent_m0 = true;
  if (use_merge_act_m0 && !use_contingent_m0) fail("-cdisjm0 requires that atoms m0 are being used");
  if (use_contingent_obs_determ || use_contingent_m_rules || use_contingent_mnl_imply || use_contingent_mt_imply)
    use_contingent_m = true;
  if (use_merge_act_m && !use_contingent_m) fail("-cdisjm requires that atoms M are being used");
  if (use_contingent_fail_check && !use_contingent_knl_imply)
    fail("-cfc requires imply rules for k (-ckinl), for concluding k0 atoms");

  if (use_t0c) {
    std::cout
        << (use_only_I_disjunctions ? "Using only initial disjunctions for merge"
                                    : "Calculating combinations for merge")
        << "\n"
        << (use_s0s ? "Using initial states s0 as unique possible tags" : "Clousuring for obtaining possible tags")
        << "\n"
        << (use_simple_cancellation
                ? "Simple cancellation: Translating delete of atoms incomplete. More efficient"
                : "Full cancellation: Translating deletes properly. Maybe complete if '-s0' or '-f' option was used")
        << "\n"
        << "Propagating ramifications in effects\n"
        << (use_merge_act ? "Using action compilation + merge" : "Not using action compilation + merge") << "\n"
        << (use_merge_only_goals_and_precs ? "Merging only goals and preconditions" : "Merging all possible atoms")
        << "\n";
  }
}
