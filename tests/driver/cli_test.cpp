// End-to-end behaviour of the command line: help text, usage errors, option
// checks and the lines printed before the input files are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

// Runs the kovrin program with chosen argument lists and checks its exit status, both output
// streams and the files it leaves. A run can end in three ways. With fewer than two arguments it
// prints the bare help text. With more, it echoes the command line and stops with status 1 on a
// usage error or a failed check. Otherwise it goes on to the parse phase, where the missing input
// files end it with status 255. The expected standard output is put together from the constants
// and prelude() and compared as a whole, so a single extra line fails a test.
const std::string kHelp =
    "\n"
    "usage: kovrin {-s <prefix>} {FLAGS} <domain> <problem>\n"
    "\n"
    "\tCompiles the conformant PDDL problem specified in the domain and problem file\n"
    "\tinto a classical problem on files <prefix>-d.pddl and <prefix>-p.pddl.\n"
    "\n"
    "\tdefault prefix = 'new'\n"
    "\tThis transformation is not complete, but sound. \n"
    "\tRequires an ADL classical planner\n"
    "\n"
    "Flags:\n"
    "\n"
    "  -t0              Use atoms L/xi, that guarantee L if xi is true at t=0.\n"
    "  -mac             merge:  AND_L' K-L' -> KL\n"
    "  -cdisjm          merge:  AND_L' M-L' -> ML.\n"
    "\n"
    "  -cond            ND observation actions.\n"
    "  -cod             D observations, introduces M-Literals, changes the precons.\n"
    "\n"
    "  -ckinl           merge imply: KL/t & K-L -> K-t\n"
    "  -cminl           merge imply: KL/t & M-L -> M-t\n"
    "  -ckit            merge KL/t & Kt -> KL\n"
    "  -cmit            merge KL/t & Mt -> ML\n"
    "  -cdisjk0         merge:  AND_t' K-t'@0 -> Kt@0.\n"
    "  -cdisjm0         merge:  AND_t' M-t'@0 -> Mt@0.\n"
    "  -cpropk0         propagate k -> k@0 and m -> m@0 when lit is static\n"
    "  -csl             full merge, introduces SL/xi atoms\n"
    "  -cfm             full merge. A lot of actions!\n"
    "  -obs             Don't use Obs(x) for observations. Use Mx\n"
    "\n"
    "  -mog             merge of everything (not only goal and preconds).\n"
    "  -fp              use Full Propagation: ramification KL -> KL/t in many cases\n"
    "  -cfc             Problem fails when Kx & K-x\n"
    "  -cmr             MC -> ML\n"
    "  -fct             force contingent: move preconds.\n"
    "  -npc             no use of preconditions (force conformant).\n"
    "  -dsl             Add also DELETE_CLOSURE for using SL/xi\n"
    "  -cnap            dishabilitate HABILITATE flags...\n"
    "  -cnamac          stop using HABILITATE flags for -mac and -cdisjk0\n"
    "  -sn              DON'T use SHORT unreadable names. (i.e short by default)\n"
    "  -tsn             print table of equivalence between short names and K_L/t\n"
    "  -ncc             no cost to closures\n"
    "  -ass             uses 'assumptions' to get out of deadends\n"
    "  -cost            habilitate action costs\n"
    "  -npre            negative preconditions on atoms that actions change are required as known false\n"
    "  -v <n>           Set verbosity level to <n>. Useful values are 5, 10, 15, and 20.\n"
    "\n"
    "\n";

// Ends in its own newline, so the text that follows it in prelude() starts a new line.
const std::string kBanner = "kovrin v 2.1 -- A compiler for contingent planning problems into classical models.\n";

// What every run with at least two arguments prints before the options are
// checked: the entering line of main(), the banner, the command line and
// one line per argument.
std::string prelude(const std::vector<std::string>& args) {
  // For {"-fp", "-s"} the result after the banner is the line "CALL: <binary> -fp -s", then "-fp"
  // and "-s" on lines of their own.
  std::string s = "REGISTER (entering): main()\n" + kBanner + "CALL: " + KOVRIN_BINARY;
  for (const std::string& a : args) s += " " + a;
  s += "\n";
  for (const std::string& a : args) s += a + "\n";
  return s;
}

// The last line expected on standard output when the input files are missing, because the run
// stops inside that phase.
const std::string kParseEntry = "REGISTER (entering): parse()\n";

TEST(CommandLine, TooFewArgumentsPrintOnlyTheHelpText) {
  // The first element names its type because the loop deduces the list's element type from it; the
  // bare braces after it give nothing to deduce from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"domain.pddl"}, {"-t0"}, {"-v"}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    KovrinRun r = run_kovrin(args);
    EXPECT_EQ(r.status, 1);
    // No prelude() here: with fewer than two arguments neither the banner nor the echo comes out,
    // not even when the one argument is a valid option such as -t0.
    EXPECT_EQ(r.out, kHelp);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.files.empty());
  }
}

// The argument list serves twice, as the command line to run and as the source of the expected
// echo, and it leaves out the program name.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
};

TEST(CommandLine, UsageErrorsPrintTheHelpTextAfterTheEcho) {
  // The cases with an option standing last hold exactly two arguments, so they pass the count test
  // and fail only because the option finds no value. In the case with -cdisjk0 and -xyz, the first
  // alone would stop with its own message; getting the help text instead shows that unknown
  // options are met while walking the arguments, before combinations are checked.
  const UsageCase cases[] = {
      {"unknown option", {"-xyz", "d.pddl", "p.pddl"}},
      {"a flag nothing reads is no option", {"-ntag", "d.pddl", "p.pddl"}},
      {"options are case sensitive", {"-T0", "d.pddl", "p.pddl"}},
      {"a lone dash is an option", {"-", "d.pddl", "p.pddl"}},
      {"unknown option after known ones", {"-t0", "-mac", "-nope", "d.pddl", "p.pddl"}},
      {"unknown option wins over a failing check", {"-cdisjk0", "-xyz", "d.pddl", "p.pddl"}},
      {"-v standing last", {"-t0", "-v"}},
      {"-s standing last", {"-fp", "-s"}},
      {"-maxt standing last", {"-mac", "-maxt"}},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.what);
    KovrinRun r = run_kovrin(c.args);
    EXPECT_EQ(r.status, 1);
    // Some cases contain -t0, yet no mode lines are expected: a usage error ends the run before
    // they are printed.
    EXPECT_EQ(r.out, prelude(c.args) + kHelp);
    EXPECT_EQ(r.err, "");
  }
}

struct CheckCase {
  std::vector<std::string> args;
  // Held without its newline, which the comparison adds, so that it can also serve in the trace
  // label.
  std::string message;
};

TEST(CommandLine, ForbiddenCombinationsStopWithTheirMessage) {
  // Options that supply atoms act as toggles: one -cfm satisfies -cdisjk0, a second takes the
  // atoms away again. In the fixed-order cases, adding -ckinl supplies the k0 atoms, so the first
  // complaint moves on from -cdisjk0 to -cdisjm0. The value "  -7abc" is read as -7, with leading
  // blanks skipped and the trailing letters ignored.
  const CheckCase cases[] = {
      {{"-cdisjk0", "d.pddl", "p.pddl"}, "-cdisjk0 requires that atoms k0 are being used"},
      {{"-cdisjm0", "d.pddl", "p.pddl"}, "-cdisjm0 requires that atoms m0 are being used"},
      {{"-cdisjm", "d.pddl", "p.pddl"}, "-cdisjm requires that atoms M are being used"},
      {{"-cfc", "d.pddl", "p.pddl"}, "-cfc requires imply rules for k (-ckinl), for concluding k0 atoms"},
      // Toggled twice, the option that supplied the atoms is off again.
      {{"-cfm", "-cfm", "-cdisjk0", "d.pddl", "p.pddl"}, "-cdisjk0 requires that atoms k0 are being used"},
      {{"-cod", "-cod", "-cdisjm", "d.pddl", "p.pddl"}, "-cdisjm requires that atoms M are being used"},
      // The checks run in a fixed order: k0 before m0 before M before -cfc.
      {{"-cfc", "-cdisjm", "-cdisjm0", "-cdisjk0", "d.pddl", "p.pddl"},
       "-cdisjk0 requires that atoms k0 are being used"},
      {{"-cfc", "-cdisjm", "-cdisjm0", "-ckinl", "-cdisjk0", "d.pddl", "p.pddl"},
       "-cdisjm0 requires that atoms m0 are being used"},
      {{"-cfc", "-cdisjm", "d.pddl", "p.pddl"}, "-cdisjm requires that atoms M are being used"},
      // -cdisjm0 needs m0 atoms; -cod brings M atoms only.
      {{"-cod", "-cdisjm0", "d.pddl", "p.pddl"}, "-cdisjm0 requires that atoms m0 are being used"},
      // -maxt is checked while it is read, before the options after it.
      {{"-maxt", "-1", "d.pddl", "p.pddl"}, "-maxt <n> with <n> a number > 0"},
      {{"-maxt", "-1", "-xyz", "d.pddl", "p.pddl"}, "-maxt <n> with <n> a number > 0"},
      {{"-maxt", "-1", "-cdisjk0", "d.pddl", "p.pddl"}, "-maxt <n> with <n> a number > 0"},
      {{"-maxt", "  -7abc", "d.pddl", "p.pddl"}, "-maxt <n> with <n> a number > 0"},
  };
  for (const CheckCase& c : cases) {
    // Reads two arguments without a size test, so every case must hold at least two.
    SCOPED_TRACE(c.message + " / " + c.args[0] + " " + c.args[1]);
    KovrinRun r = run_kovrin(c.args);
    EXPECT_EQ(r.status, 1);
    // The message goes to standard output and the help text does not follow it. Usage errors share
    // status 1, so this comparison is what tells the two apart.
    EXPECT_EQ(r.out, prelude(c.args) + c.message + "\n");
    EXPECT_EQ(r.err, "");
  }
}

// Runs on files that do not exist: a command line that passes the checks
// goes on to the parse phase and stops there with status 255.
void expect_reaches_parse(const std::vector<std::string>& args, const std::string& mode_lines) {
  KovrinRun r = run_kovrin(args);
  // Usage errors and failed checks end with 1, so 255 shows that the command line itself was
  // accepted.
  EXPECT_EQ(r.status, 255);
  // Passing an empty mode_lines is a check too: the parse line must then follow the echo directly.
  EXPECT_EQ(r.out, prelude(args) + mode_lines + kParseEntry);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(r.err.rfind("ERROR: parsing files: ", 0), 0u) << r.err;
  EXPECT_TRUE(r.files.empty());
}

TEST(CommandLine, AllowedCombinationsReachTheParser) {
  // Here k0 atoms come from -cfm, -ckinl, -ckit or -csl, M atoms from -cod, -cmr or -cminl, and m0
  // atoms from -cminl or -cmit. The long list shows that its options are recognised, including
  // several the help text does not mention, such as -sc and -kp. Since it lacks -t0, settings like
  // -s0 print no mode line.
  const std::vector<std::vector<std::string>> cases = {
      {"-cfm", "-cdisjk0", "missing1", "missing2"},
      {"-cdisjk0", "-cfm", "missing1", "missing2"},  // checks run after the walk
      {"-ckinl", "-cdisjk0", "missing1", "missing2"},
      {"-ckit", "-cdisjk0", "missing1", "missing2"},
      {"-csl", "-cdisjk0", "missing1", "missing2"},
      {"-cod", "-cdisjm", "missing1", "missing2"},
      {"-cmr", "-cdisjm", "missing1", "missing2"},
      {"-cminl", "-cdisjm0", "-cdisjm", "missing1", "missing2"},
      {"-cmit", "-cdisjm0", "missing1", "missing2"},
      {"-cfc", "-ckinl", "missing1", "missing2"},
      {"-maxt", "0", "missing1", "missing2"},
      {"-maxt", "abc", "missing1", "missing2"},  // not a number reads as 0
      {"-v", "5", "-s", "out", "missing1", "missing2"},
      {"-old_cdisjm", "-cond", "-cpropk0", "-obs", "-mog", "-fp",   "-cmr", "-fct",     "-npc",    "-dsl", "-cnap",
       "-cnamac",     "-sn",   "-tsn",     "-ncc", "-ass", "-cost", "-f",   "-d",       "-s0",     "-sc",  "-df",
       "-ncb",        "-nr",   "-cw",      "-nca", "-or",  "-af",   "-kp",  "missing1", "missing2"},
      // Parsing stops at the first argument that is not an option.
      {"missing1", "-xyz", "missing2"},
      {"missing1", "missing2", "-t0"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    // No mode lines are due even for the case containing -t0, because there it stands after the
    // file names, where options are no longer read.
    expect_reaches_parse(args, "");
  }
}

TEST(CommandLine, ValueOfAnOptionIsNeverTakenAsAnOption) {
  // "-t0" is the value of -v here, so no mode line appears.
  expect_reaches_parse({"-v", "-t0", "missing1", "missing2"}, "");
  // Taken as an option, -cdisjk0 would fail its check for k0 atoms and end with status 1; reaching
  // the parser proves it was used up as the prefix.
  expect_reaches_parse({"-s", "-cdisjk0", "missing1", "missing2"}, "");
}

TEST(CommandLine, TagModeStopsAtTheMissingFile) {
  KovrinRun r = run_kovrin({"-t0", "missing1", "missing2"});
  EXPECT_EQ(r.status, 255);
  // Spelled out instead of built with prelude(), so a mistake in that helper cannot hide here. The
  // mode lines are those of -t0 with no other option to change them.
  EXPECT_EQ(r.out, std::string("REGISTER (entering): main()\n") + kBanner + "CALL: " + KOVRIN_BINARY +
                       " -t0 missing1 missing2\n"
                       "-t0\n"
                       "missing1\n"
                       "missing2\n"
                       "Using only initial disjunctions for merge\n"
                       "Clousuring for obtaining possible tags\n"
                       "Full cancellation: Translating deletes properly. Maybe complete if '-s0' or '-f' option "
                       "was used\n"
                       "Propagating ramifications in effects\n"
                       "Not using action compilation + merge\n"
                       "Merging only goals and preconditions\n"
                       "REGISTER (entering): parse()\n");
  EXPECT_EQ(r.err.rfind("ERROR: parsing files: ", 0), 0u) << r.err;
  // The usual system text for ENOENT, showing that the reason for the failure is passed on to the
  // user.
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
  EXPECT_TRUE(r.files.empty());
}

struct ModeCase {
  std::vector<std::string> options;
  // Filled by position, in the order in which the matching lines are printed. The ramification
  // line has no member because it is expected in every case.
  bool only_initial, s0s, simple, merge_act, only_goals;
};

TEST(CommandLine, ModeLinesFollowTheFlags) {
  // Later options override earlier ones, but only in what they set. After -s0, -d brings back the
  // initial disjunctions and the closure tags yet leaves simple cancellation on, while -f turns
  // all three off. -s0 also resets merging to goals only, so -mog counts only when it comes after.
  // -mac and -sc toggle, whereas a repeated -t0 stays on and keeps what came before it.
  const ModeCase cases[] = {
      {{"-t0", "-t0"}, true, false, false, false, true},
      {{"-t0", "-s0"}, false, true, true, false, true},
      {{"-t0", "-s0", "-d"}, true, false, true, false, true},
      {{"-t0", "-d", "-s0"}, false, true, true, false, true},
      {{"-t0", "-s0", "-f"}, false, false, false, false, true},
      {{"-t0", "-d", "-f"}, false, false, false, false, true},
      {{"-t0", "-mog", "-s0"}, false, true, true, false, true},
      {{"-t0", "-s0", "-mog"}, false, true, true, false, false},
      {{"-t0", "-mac"}, true, false, false, true, true},
      {{"-t0", "-mac", "-mac"}, true, false, false, false, true},
      {{"-t0", "-sc"}, true, false, true, false, true},
      {{"-t0", "-sc", "-sc"}, true, false, false, false, true},
      {{"-mac", "-mog", "-t0"}, true, false, false, true, false},
  };
  for (const ModeCase& c : cases) {
    // The options are copied first because c is const and the two file names have to follow them.
    std::vector<std::string> args = c.options;
    args.push_back("missing1");
    args.push_back("missing2");
    std::string trace;
    for (const std::string& a : c.options) trace += a + " ";
    SCOPED_TRACE(trace);
    std::string modes;
    // The lines must be appended in the program's printing order, since the whole output is
    // compared as one string.
    modes += c.only_initial ? "Using only initial disjunctions for merge\n" : "Calculating combinations for merge\n";
    modes += c.s0s ? "Using initial states s0 as unique possible tags\n" : "Clousuring for obtaining possible tags\n";
    modes += c.simple ? "Simple cancellation: Translating delete of atoms incomplete. More efficient\n"
                      : "Full cancellation: Translating deletes properly. Maybe complete if '-s0' or '-f' option "
                        "was used\n";
    modes += "Propagating ramifications in effects\n";
    modes += c.merge_act ? "Using action compilation + merge\n" : "Not using action compilation + merge\n";
    modes += c.only_goals ? "Merging only goals and preconditions\n" : "Merging all possible atoms\n";
    expect_reaches_parse(args, modes);
  }
}

// The first -t0 is used up as the value of -s, and the second is the real option that brings the
// mode lines.
TEST(CommandLine, OutputPrefixIsOnlyReadNotChecked) {
  // A prefix that looks like an option is still a prefix.
  expect_reaches_parse({"-s", "-t0", "-t0", "missing1", "missing2"},
                       "Using only initial disjunctions for merge\n"
                       "Clousuring for obtaining possible tags\n"
                       "Full cancellation: Translating deletes properly. Maybe complete if '-s0' or '-f' option "
                       "was used\n"
                       "Propagating ramifications in effects\n"
                       "Not using action compilation + merge\n"
                       "Merging only goals and preconditions\n");
}

}  // namespace
