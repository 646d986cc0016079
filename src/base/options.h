// Process-wide translation options, set by the command line parser: one
// value, grouped by the subsystem that reads each switch.
#pragma once
#include <climits>
#include <iosfwd>
#include <string>

struct Options {
  struct Trace {
    int verbose = 0;  // -v: level of the trace
  } trace;

  // The written files and the names in them.
  struct Output {
    std::string prefix = "new";     // -s: <prefix>-d.pddl and <prefix>-p.pddl
    bool short_names = true;        // -sn flips
    bool short_name_table = false;  // -tsn
    bool delete_free = false;       // -df: drop the negative effects
  } output;

  // How the input is read.
  struct Input {
    bool oneof_as_or = false;  // -or
    // -npre: negated preconditions on atoms that actions change are kept and
    // required as known false instead of stopping the run.
    bool negative_preconditions = false;
  } input;

  struct Knowledge {
    bool k1_dynamic = false;     // -kp
    bool free_closures = false;  // -ncc: closure actions cost nothing
  } knowledge;

  // The tag translation.
  struct Tags {
    bool enabled = false;                   // -t0
    int max_size = INT_MAX;                 // -maxt: largest tag kept, in atoms
    bool initial_disjunctions_only = true;  // -d, -f, -s0
    bool initial_models = false;            // -s0: tags from the models of the initial situation
    bool simple_cancellation = false;       // -sc
    bool relevance = true;                  // -nr flips
    bool clause_b = true;                   // -ncb
    bool width_only = false;                // -cw: print the width and stop
    bool clean_actions = true;              // -nca
    bool full_propagation = false;          // -fp
  } tags;

  // Merge actions: over the K, K0, M and M0 copies, and the contingent ones.
  struct Merges {
    bool k = false;                    // -mac
    bool allow_flag = false;           // -af
    bool active_pred = true;           // -cnamac flips: K ACTIVE precondition on the K and K0 merges
    bool only_goals_and_precs = true;  // -mog flips
    bool k0 = false;                   // -cdisjk0
    bool m = false;                    // -cdisjm
    bool m_old = false;                // -old_cdisjm
    bool m0 = false;                   // -cdisjm0
    bool full = false;                 // -cfm
    bool sl = false;                   // -csl
    bool delete_closure_sl = false;    // -dsl
  } merges;

  // The contingent translation.
  struct Contingent {
    bool enabled = false;       // -fct, or observations in the problem
    bool obs_atoms = true;      // -obs flips: Obs(x) atoms
    bool k_preconds = true;     // -npc
    bool fail_check = false;    // -cfc
    bool active_pred = true;    // -cnap flips: phase flags
    bool obs_nondeter = false;  // -cond
    bool obs_determ = false;    // -cod
    bool knl_imply = false;     // -ckinl
    bool kt_imply = false;      // -ckit
    bool mnl_imply = false;     // -cminl
    bool mt_imply = false;      // -cmit
    bool m_rules = false;       // -cmr
    bool k0_prop = false;       // -cpropk0
    bool assumptions = false;   // -ass
    // The atom copies, implied by the flags that need them.
    bool k0 = false;
    bool m0 = false;
    bool m = false;
  } contingent;
};

extern Options options;

// Follows the error that stops a run on such a precondition without -npre.
inline constexpr const char* negative_preconditions_hint =
    "Option -npre translates them: each one is then required as known false";

// Parses the arguments after the program name into `options`, starting from
// the defaults; ends the process on a usage error.
void parseArg(int argc, char** argv);
// Prints the help text and ends the process with status 1.
[[noreturn]] void usage(std::ostream& out);
