/*
 * Turns the command line into the global options value and refuses combinations that cannot work
 * together. parseArg restores the defaults, echoes the arguments, then looks up each flag in one
 * table whose rows pair an action with an accessor to the field it changes. Scanning stops at the
 * first argument that is not a flag, so file names are not stored here. The atom copies that some
 * flags imply are switched on after the scan, and the conflicts are checked there too, since both
 * depend on the final values. Help and errors throw RunEnd through end_run, so nothing after such
 * a call runs.
 */
#include "base/options.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "base/errors.h"

Options options;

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
  // count: a number >= 0; ignored: accepted, sets nothing.
  enum class Action { flip, set_true, set_false, number, count, text, ignored };
  // The field a row sets, reached from the value being parsed into.
  struct Field {
    // field_of fills exactly one of these pointers and leaves the others null; an ignored row has
    // all three null. The action of a row must suit the type of its field, since parseArg calls
    // the pointer that the action implies without testing it.
    bool& (*toggle)(Options&) = nullptr;       // flip, set_true, set_false
    int& (*number)(Options&) = nullptr;        // number, count
    std::string& (*text)(Options&) = nullptr;  // text
  };
  // Compared whole with the argument, so -sc is not taken for -s, and a value cannot be glued on:
  // -v10 matches no row and brings up the help.
  const char* flag;
  Action action;
  Field field;
  const char* meaning;
};
// The overloads choose the slot by the return type of the accessor: AT(trace.verbose) gives a
// function returning int&, so number is set, while AT(output.prefix) sets text.
constexpr OptionRow::Field field_of(bool& (*f)(Options&)) { return {f, nullptr, nullptr}; }
constexpr OptionRow::Field field_of(int& (*f)(Options&)) { return {nullptr, f, nullptr}; }
constexpr OptionRow::Field field_of(std::string& (*f)(Options&)) { return {nullptr, nullptr, f}; }
// The field at `path` below Options.
#define AT(path) field_of(+[](Options& o) -> auto& { return o.path; })
using A = OptionRow::Action;
// Flags act in the order they are typed: -mog -s0 ends with merges.only_goals_and_precs true,
// while -s0 -mog ends with it false. The order of rows matters only among rows of the same flag. A
// flag that takes a value must keep to a single row, as a second one would read another argument.
const OptionRow option_rows[] = {
    {"-v", A::number, AT(trace.verbose), "verbosity level of the trace (5, 10, 15, 20 are useful)"},
    {"-s", A::text, AT(output.prefix), "prefix of the written files <prefix>-d.pddl and <prefix>-p.pddl (default new)"},
    {"-maxt", A::count, AT(tags.max_size), "largest tag kept, in atoms (a number >= 0)"},
    {"-mac", A::flip, AT(merges.k), "merge actions AND_L' K-L' -> KL"},
    {"-cdisjm", A::flip, AT(merges.m), "merge actions AND_L' M-L' -> ML"},
    {"-old_cdisjm", A::flip, AT(merges.m_old), "the earlier form of the -cdisjm merges"},
    {"-cdisjk0", A::flip, AT(merges.k0), "merge actions AND_t' K-t'@0 -> Kt@0"},
    {"-cdisjm0", A::flip, AT(merges.m0), "merge actions AND_t' M-t'@0 -> Mt@0"},
    {"-cond", A::flip, AT(contingent.obs_nondeter), "nondeterministic observation actions"},
    {"-cod", A::flip, AT(contingent.obs_determ),
     "deterministic observations; introduces M literals and moves the preconditions"},
    {"-ckinl", A::flip, AT(contingent.knl_imply), "merge imply KL/t & K-L -> K-t"},
    {"-cminl", A::flip, AT(contingent.mnl_imply), "merge imply KL/t & M-L -> M-t"},
    {"-ckit", A::flip, AT(contingent.kt_imply), "merge KL/t & Kt -> KL"},
    {"-cmit", A::flip, AT(contingent.mt_imply), "merge KL/t & Mt -> ML"},
    {"-cpropk0", A::flip, AT(contingent.k0_prop), "propagate k -> k@0 and m -> m@0 when the literal is static"},
    {"-csl", A::flip, AT(merges.sl), "full merge with SL/xi atoms"},
    {"-cfm", A::flip, AT(merges.full), "full merge (many actions)"},
    {"-obs", A::flip, AT(contingent.obs_atoms), "observations as M atoms instead of Obs(x) atoms"},
    {"-mog", A::flip, AT(merges.only_goals_and_precs), "merge every atom, not only goals and preconditions"},
    {"-fp", A::flip, AT(tags.full_propagation), "full propagation: ramification KL -> KL/t in many cases"},
    {"-cfc", A::flip, AT(contingent.fail_check), "the problem fails when Kx and K-x hold (needs -ckinl)"},
    {"-cmr", A::flip, AT(contingent.m_rules), "rules MC -> ML"},
    {"-dsl", A::flip, AT(merges.delete_closure_sl), "also DELETE_CLOSURE actions for SL/xi"},
    {"-cnap", A::flip, AT(contingent.active_pred), "no HABILITATE flags"},
    {"-cnamac", A::flip, AT(merges.active_pred), "no HABILITATE flags for -mac and -cdisjk0"},
    {"-sn", A::flip, AT(output.short_names), "readable names instead of the short ones"},
    {"-tsn", A::flip, AT(output.short_name_table), "print the table from short names to K_L/t"},
    {"-ncc", A::flip, AT(knowledge.free_closures), "closures cost nothing"},
    {"-ass", A::flip, AT(contingent.assumptions), "assumption actions to get out of dead ends"},
    // Costs are never written; the flag stays accepted for the command lines that give it.
    {"-cost", A::ignored, {}, "accepted and ignored"},
    {"-sc", A::flip, AT(tags.simple_cancellation), "simple cancellation: deletes translated incompletely, faster"},
    {"-df", A::flip, AT(output.delete_free), "drop the negative effects"},
    {"-nr", A::flip, AT(tags.relevance), "tags without the relevance analysis"},
    {"-t0", A::set_true, AT(tags.enabled), "atoms L/xi, L is true if xi is true at t=0 (the tag translation)"},
    {"-fct", A::set_true, AT(contingent.enabled), "force the contingent translation: move the preconditions"},
    {"-npc", A::set_false, AT(contingent.k_preconds), "no preconditions (force conformant)"},
    {"-f", A::set_false, AT(tags.simple_cancellation), "tags from combinations of the disjunctions, full cancellation"},
    {"-f", A::set_false, AT(tags.initial_disjunctions_only), nullptr},
    {"-f", A::set_false, AT(tags.initial_models), nullptr},
    {"-d", A::set_true, AT(tags.initial_disjunctions_only), "tags from the initial disjunctions only (the default)"},
    {"-d", A::set_false, AT(tags.initial_models), nullptr},
    {"-s0", A::set_true, AT(tags.initial_models), "the models of the initial situation as tags (runs relsat)"},
    {"-s0", A::set_false, AT(tags.initial_disjunctions_only), nullptr},
    {"-s0", A::set_true, AT(merges.only_goals_and_precs), nullptr},
    {"-s0", A::set_true, AT(tags.simple_cancellation), nullptr},
    {"-ncb", A::set_false, AT(tags.clause_b), "no tags from the clauses b"},
    {"-cw", A::set_true, AT(tags.width_only), "compute the width of the problem and stop"},
    {"-nca", A::set_false, AT(tags.clean_actions), "keep the actions the cleaning would remove"},
    {"-or", A::set_true, AT(input.oneof_as_or), "read oneof as or"},
    {"-af", A::set_true, AT(merges.allow_flag), "flagged merge rules for non-static disjunctions"},
    {"-kp", A::set_true, AT(knowledge.k1_dynamic), "the K1 translation with dynamic knowledge"},
    {"-npre", A::set_true, AT(input.negative_preconditions),
     "negative preconditions on atoms that actions change are required as known false"},
};
#undef AT

// strtol semantics, saturated to the range of int.
int read_int(const std::string& s) {
  // Text that does not start with a number reads as 0 and trailing text is dropped, so 12x gives
  // 12. The clamping comes before the cast, so 99999999999 becomes INT_MAX instead of wrapping to
  // an unrelated number.
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The message is flushed to standard output before end_run throws, and control never comes back to
// the check that failed.
[[noreturn]] void fail(const char* message) {
  std::cout << message << std::endl;
  end_run(ExitStatus::usage);
}

}  // namespace

// Even when help is all that was wanted, the run ends with the status of a usage error. The text
// is flushed before the throw.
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
  // Most flags flip a field, so a second call that kept the values of the first would turn them
  // the wrong way.
  options = Options{};
  std::vector<std::string> args;
  // argc may be 0, and argc - 1 would then convert to a huge size.
  args.reserve(argc > 1 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) {
    // The whole command line is echoed before any of it is parsed, so a run that stops on a usage
    // error still shows what it was given.
    std::cout << argv[i] << std::endl;
    args.emplace_back(argv[i]);
  }

  Options& o = options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    bool matched = false;
    // The loop goes on after a match, because a flag may own several rows: -s0 passes through
    // four, setting three fields to true and one to false.
    for (const OptionRow& row : option_rows) {
      if (a != row.flag) continue;
      matched = true;
      switch (row.action) {
        case A::flip:
          // Inverts the current value, not the default: -mac given twice leaves merges.k false,
          // and -sc after -s0 turns simple cancellation off again.
          row.field.toggle(o) = !row.field.toggle(o);
          break;
        case A::set_true:
          row.field.toggle(o) = true;
          break;
        case A::set_false:
          row.field.toggle(o) = false;
          break;
        case A::ignored:
          break;
        case A::number:
        case A::count:
        case A::text:
          // A value option standing last has nothing to read.
          if (i + 1 >= args.size()) usage(std::cout);
          // Moves past the value so that the outer loop does not take it for a flag. The value is
          // used as it stands, even with a leading dash: -s -mac sets the prefix to -mac and
          // leaves merges.k alone.
          ++i;
          if (row.action == A::text) {
            row.field.text(o) = args[i];
          } else {
            int& n = row.field.number(o);
            n = read_int(args[i]);
            if (row.action == A::count && n < 0) fail("-maxt <n> with <n> a number > 0");
          }
          break;
      }
    }
    if (matched) continue;
    // An unknown flag, a lone dash included, brings up the help. An empty argument ends the scan
    // as a file name does, and flags behind that point are not looked at: in dom.pddl prob.pddl
    // -mac, merges.k stays false.
    if (!a.empty() && a[0] == '-') usage(std::cout);
    break;  // first file argument
  }

  Options::Contingent& c = o.contingent;
  // No row of the table sets k0, m0 or m of the contingent group; they are derived here. Each
  // derivation must stand before the check that reads it: -cdisjk0 with -ckinl passes because k0
  // is set first, while -cdisjk0 alone fails.
  if (c.knl_imply || c.kt_imply || o.merges.full || o.merges.sl) c.k0 = true;
  if (c.obs_determ) c.k_preconds = false;
  if (o.merges.k0 && !c.k0) fail("-cdisjk0 requires that atoms k0 are being used");
  if (c.mnl_imply || c.mt_imply) c.m0 = true;
  if (o.merges.m0 && !c.m0) fail("-cdisjm0 requires that atoms m0 are being used");
  if (c.obs_determ || c.m_rules || c.mnl_imply || c.mt_imply) c.m = true;
  if (o.merges.m && !c.m) fail("-cdisjm requires that atoms M are being used");
  // Tests the flag and not k0, which -ckit, -cfm and -csl also switch on: -cfc -csl has k0 set and
  // still stops here.
  if (c.fail_check && !c.knl_imply) fail("-cfc requires imply rules for k (-ckinl), for concluding k0 atoms");

  // Comes after the conflict checks, so a refused command line prints none of this.
  if (o.tags.enabled) {
    std::cout
        << (o.tags.initial_disjunctions_only ? "Using only initial disjunctions for merge"
                                             : "Calculating combinations for merge")
        << "\n"
        << (o.tags.initial_models ? "Using initial states s0 as unique possible tags"
                                  : "Clousuring for obtaining possible tags")
        << "\n"
        << (o.tags.simple_cancellation
                ? "Simple cancellation: Translating delete of atoms incomplete. More efficient"
                : "Full cancellation: Translating deletes properly. Maybe complete if '-s0' or '-f' option was used")
        << "\n"
        << "Propagating ramifications in effects\n"
        << (o.merges.k ? "Using action compilation + merge" : "Not using action compilation + merge") << "\n"
        << (o.merges.only_goals_and_precs ? "Merging only goals and preconditions" : "Merging all possible atoms")
        << "\n";
  }
}
