/*
 * Holds the option flags with their defaults and sets them from the command line. parseArg walks
 * the arguments and looks each one up first among the toggles, then among the setters; both tables
 * point straight at the flags. Once all options are read it switches on the copies that other
 * choices depend on, rejects combinations that lack one, and prints a summary for -t0 runs. Bad
 * input ends the run through usage or fail, neither of which returns.
 */
#include "driver/options.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "driver/timing.h"

// These are the values before any argument is read. Toggles flip them, so changing a default also
// reverses its option: use_short_names starts true, which is why -sn turns short names off.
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
// The largest value of a 32-bit int, in force until -maxt gives another.
int max_size_tag = 2147483647;
}

namespace {

// Pairs an option with the flag it inverts. Giving the option twice restores the earlier value, so
// "-mac -mac" has no effect.
struct toggle_t {
  const char* option;
  bool* flag;
};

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

// Options that flip one flag.
const toggle_t toggles[] = {
    {"-mac", &use_merge_act},
    {"-cdisjm", &use_merge_act_m},
    {"-old_cdisjm", &use_merge_act_m_old},
    {"-cdisjk0", &use_merge_act_k0},
    {"-cdisjm0", &use_merge_act_m0},
    {"-cond", &use_contingent_obs_nondeter},
    {"-cod", &use_contingent_obs_determ},
    {"-ckinl", &use_contingent_knl_imply},
    {"-cminl", &use_contingent_mnl_imply},
    {"-ckit", &use_contingent_kt_imply},
    {"-cmit", &use_contingent_mt_imply},
    {"-cpropk0", &use_contingent_k0_prop},
    {"-csl", &use_contingent_sl_merges},
    {"-cfm", &use_contingent_full_merge},
    {"-obs", &use_obs_variables},
    {"-mog", &use_merge_only_goals_and_precs},
    {"-fp", &use_full_propagation},
    {"-cfc", &use_contingent_fail_check},
    {"-cmr", &use_contingent_m_rules},
    {"-dsl", &use_delete_closure_sl},
    {"-cnap", &use_contingent_active_pred},
    {"-cnamac", &use_contingent_active_pred_disj},
    {"-sn", &use_short_names},
    {"-tsn", &use_table_short},
    {"-ncc", &use_no_cost_closures},
    {"-ass", &use_assumptions_on_tags},
    {"-cost", &use_costs},
    {"-sc", &use_simple_cancellation},
    {"-df", &use_delete_free},
    {"-nr", &use_relevance},
    {"-ntag", &use_new_tag_gen},
};

// Stores a fixed value, so repeating the option is harmless. One option may own several rows, as
// -s0 does with four.
struct setter_t {
  const char* option;
  bool* flag;
  bool value;
};

// Options that store fixed values, applied in the listed order.
const setter_t setters[] = {
    {"-t0", &use_t0c, true},
    {"-fct", &use_contingent, true},
    {"-npc", &use_k_preconds, false},
    {"-f", &use_simple_cancellation, false},
    {"-f", &use_only_I_disjunctions, false},
    {"-f", &use_s0s, false},
    {"-d", &use_only_I_disjunctions, true},
    {"-d", &use_s0s, false},
    {"-s0", &use_s0s, true},
    {"-s0", &use_only_I_disjunctions, false},
    {"-s0", &use_merge_only_goals_and_precs, true},
    {"-s0", &use_simple_cancellation, true},
    {"-ncb", &use_clause_b_tags, false},
    {"-cw", &only_check_new_width, true},
    {"-nca", &use_clean_actions, false},
    {"-or", &use_oneof_or, true},
    {"-af", &merge_act::allow_flag, true},
    {"-kp", &use_kp, true},
    {"-npre", &use_negative_preconditions, true},
};

// strtol semantics, saturated to the range of int.
int read_int(const std::string& s) {
  // Text without a leading number gives 0, and trailing characters are ignored: "12abc" gives 12.
  // Where long is wider than int, 3000000000 is cut to INT_MAX instead of wrapping.
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Callers rely on this not returning: they carry on without an else, as if the combination had
// been accepted.
[[noreturn]] void fail(const char* message) {
  std::cout << message << std::endl;
  end_run(ExitStatus::usage);
}

}  // namespace

// Prints the help and ends the run with the usage status, even when the caller has more code after
// the call.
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
  // The text must be out before end_run leaves the function.
  out.flush();
  end_run(ExitStatus::usage);
}

// Options take effect from left to right, so order can matter: -s0 turns simple cancellation on
// and a later -sc flips it off again, while "-sc -s0" leaves it on.
void parseArg(int argc, char** argv) {
  std::vector<std::string> args;
  // The guard keeps an argc of 0 from turning into a huge size.
  args.reserve(argc > 1 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) {
    std::cout << argv[i] << std::endl;
    args.emplace_back(argv[i]);
  }

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-v" || a == "-s" || a == "-maxt") {
      // A value option standing last has nothing to read.
      if (i + 1 >= args.size()) usage(std::cout);
      // Stepping i here consumes the value, so it is not looked up as an option itself: "-s -mac"
      // sets the prefix to "-mac" and leaves merging alone.
      const std::string& value = args[++i];
      if (a == "-v") {
        verbose = read_int(value);
      } else if (a == "-s") {
        pddl_name = value;
      } else {
        t0c::max_size_tag = read_int(value);
        if (t0c::max_size_tag < 0) fail("-maxt <n> with <n> a number > 0");
      }
      continue;
    }
    bool matched = false;
    for (const toggle_t& t : toggles)
      if (a == t.option) {
        *t.flag = !*t.flag;
        // Each toggle has one row, so the search can stop here. The setters are then skipped,
        // which means an option listed in both tables would only flip its flag.
        matched = true;
        break;
      }
    if (!matched)
      for (const setter_t& s : setters)
        if (a == s.option) {
          *s.flag = s.value;
          // There is no break, because the remaining rows of the same option must be applied too:
          // -f clears three flags through three rows.
          matched = true;
        }
    if (matched) continue;
    // An unknown word with a dash is an error, while any other word, even an empty one, ends the
    // options.
    if (!a.empty() && a[0] == '-') usage(std::cout);
    // Options placed after this word are not read.
    break;  // first file argument
  }

  // The dependent flags are worked out after the loop, so the result does not depend on where an
  // option stood. This must come before the -cdisjk0 check: "-cdisjk0 -ckinl" passes because
  // -ckinl brings in K0, while -cdisjk0 alone fails.
  if (use_contingent_knl_imply || use_contingent_kt_imply || use_contingent_full_merge || use_contingent_sl_merges)
    use_contingent_k0 = true;
  // Deterministic observations override the default of K preconditions; no option can bring them
  // back alongside -cod.
  if (use_contingent_obs_determ) use_k_preconds = false;
  if (use_merge_act_k0 && !use_contingent_k0) fail("-cdisjk0 requires that atoms k0 are being used");
  // The imply rules towards M need the time 0 copy of M, just as those towards K need K0.
  if (use_contingent_mnl_imply || use_contingent_mt_imply) use_contingent_m0 = true;
  if (use_merge_act_m0 && !use_contingent_m0) fail("-cdisjm0 requires that atoms m0 are being used");
  // Both -cminl and -cmit therefore switch on M as well as M0, whereas -cod and -cmr switch on M
  // alone.
  if (use_contingent_obs_determ || use_contingent_m_rules || use_contingent_mnl_imply || use_contingent_mt_imply)
    use_contingent_m = true;
  if (use_merge_act_m && !use_contingent_m) fail("-cdisjm requires that atoms M are being used");
  // Of the options that bring in K0, only -ckinl meets this condition; -ckit, -csl or -cfm will
  // not do.
  if (use_contingent_fail_check && !use_contingent_knl_imply)
    fail("-fc requires imply rules for k (-ckinl), for concluding k0 atoms");

  // The summary comes after the checks and shows the final values, so a rejected command line
  // prints none of it. It changes no flag.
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
