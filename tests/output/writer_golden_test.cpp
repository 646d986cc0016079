// End-to-end output of small problems, compared byte for byte with texts
// derived by hand, together with the STAT lines.
#include <gtest/gtest.h>

#include "output/pddl_structure.h"
#include "support/run_kovrin.h"

namespace {

// Values are matched to labels by position, so v must follow this order and hold at most ten
// numbers. A first value of 3 gives the line "STAT old-Actions: 3".
std::string stat_block(const std::vector<long>& v) {
  static const char* const names[] = {"old-Actions",
                                      "old-Atoms",
                                      "old-cond-effects",
                                      "old-condicionales",
                                      "KP-NActions",
                                      "KP-NAtoms",
                                      "KP-deleted-NAtoms",
                                      "KP-Nconds-effects-and-notused",
                                      "KP-Ncond-effects",
                                      "KP-Numero_lit_en_efectos_condicionales"};
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += std::string("STAT ") + names[i] + ": " + std::to_string(v[i]) + "\n";
  return s;
}

// The file names are relative to the output/ fixtures. The prefix is only what the test expects:
// it is not passed to the program, so it has to agree with a "-s" in the options, or be "new"
// without one. The stats are in the order stat_block prints them.
struct GoldenCase {
  const char* what;
  std::vector<std::string> options;
  const char* domain;
  const char* problem;
  const char* prefix;
  const char* expected_domain;
  const char* expected_problem;
  const char* printing;
  std::vector<long> stats;
};

// Shared by the cases that differ only in naming or prefix, since neither changes a count. The
// delete-free case needs its own list: its last two values fall from 4 and 15 to 2 and 6, while
// the count that includes unused effects stays at 4.
const std::vector<long> kBasicStats = {3, 10, 3, 6, 3, 20, 0, 4, 4, 15};

TEST(WriterGolden, SmallProblems) {
  const GoldenCase cases[] = {
      // one action without conditional effects, one with two conditional
      // effects on one condition, one with a conditional effect beside
      // unconditional ones; an unknown atom with no certain value
      {"readable", {"-sn"}, "basic-domain.pddl", "basic-problem.pddl", "new", "basic-readable-d.pddl",
       "basic-readable-p.pddl", "printing 3 actions\n", kBasicStats},
      {"short names", {}, "basic-domain.pddl", "basic-problem.pddl", "new", "basic-short-d.pddl",
       "basic-short-p.pddl", "printing 3 actions\n", kBasicStats},
      {"prefix", {"-s", "out-x", "-sn"}, "basic-domain.pddl", "basic-problem.pddl", "out-x",
       "basic-readable-d.pddl", "basic-readable-p.pddl", "printing 3 actions\n", kBasicStats},
      // delete-free: disabled cancellations are written commented out
      {"delete free", {"-sn", "-df"}, "basic-domain.pddl", "basic-problem.pddl", "new", "basic-df-d.pddl",
       "basic-readable-p.pddl", "printing 3 actions\n", {3, 10, 3, 6, 3, 20, 0, 4, 2, 6}},
      // disjunctive goal (the end_0 atom and make_end_disj_goal), a
      // conditional effect whose static condition folded into the effects,
      // a one-of over unknown atoms
      {"disjunctive goal", {"-sn"}, "disj-domain.pddl", "disj-problem.pddl", "new", "disj-readable-d.pddl",
       "disj-readable-p.pddl", "printing 2 actions\n", {2, 10, 4, 5, 2, 20, 0, 6, 6, 13}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.options;
    // The options come first, then the domain, then the problem.
    args.push_back(fixture(std::string("output/") + c.domain));
    args.push_back(fixture(std::string("output/") + c.problem));
    KovrinRun run = run_kovrin(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string d = std::string(c.prefix) + "-d.pddl", p = std::string(c.prefix) + "-p.pddl";
    // Check that both files exist before comparing them, so that a missing one is reported with
    // the program's output and not as a text mismatch.
    ASSERT_TRUE(run.files.count(d) && run.files.count(p)) << run.out;
    EXPECT_EQ(run.files.size(), 2u);  // nothing but the two outputs
    EXPECT_EQ(run.files[d], read_file(fixture(std::string("output/") + c.expected_domain)));
    EXPECT_EQ(run.files[p], read_file(fixture(std::string("output/") + c.expected_problem)));
    // One unbroken string runs from the start of the phase to "took ", so extra or reordered lines
    // in between fail the test. It stops before the time, which changes from run to run.
    EXPECT_NE(run.out.find(std::string("REGISTER (entering): printNewPDDL()\nGenerating PDDL\n") + c.printing +
                           stat_block(c.stats) + "REGISTER: printNewPDDL() took "),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(pddl_structure::check_pair(run.files[d], run.files[p]).empty());
  }
}

TEST(WriterGolden, TableOfShortNames) {
  // One line for each of the 20 atoms that KP-NAtoms counts, kn_ before k_ for the same atom.
  // Fifteen names have one letter, c to z with gaps; the next has two, and there the first letter
  // advances first: bb, cb, gb, hb, jb.
  const char* const table =
      "Table of short names\n"
      "(kn_FALSE)=(c)\n"
      "(k_FALSE)=(g)\n"
      "(kn_FOO)=(h)\n"
      "(k_FOO)=(j)\n"
      "(kn_G)=(k)\n"
      "(k_G)=(l)\n"
      "(kn_P)=(m)\n"
      "(k_P)=(q)\n"
      "(kn_Q)=(r)\n"
      "(k_Q)=(t)\n"
      "(kn_R)=(u)\n"
      "(k_R)=(v)\n"
      "(kn_S)=(x)\n"
      "(k_S)=(y)\n"
      "(kn_ACTIVE)=(z)\n"
      "(k_ACTIVE)=(bb)\n"
      "(kn_ALL_END)=(cb)\n"
      "(k_ALL_END)=(gb)\n"
      "(kn_CONT_DUMMY)=(hb)\n"
      "(k_CONT_DUMMY)=(jb)\n"
      "End of table of short names\n"
      "Generating PDDL\n";
  KovrinRun run =
      run_kovrin({"-tsn", fixture("output/basic-domain.pddl"), fixture("output/basic-problem.pddl")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The table must come directly after the phase line and before "Generating PDDL".
  EXPECT_NE(run.out.find(std::string("REGISTER (entering): printNewPDDL()\n") + table), std::string::npos)
      << run.out;
  // Asking for the table must leave the domain itself as it is without the option.
  EXPECT_EQ(run.files["new-d.pddl"], read_file(fixture("output/basic-short-d.pddl")));

  // No table when names are readable.
  run = run_kovrin({"-sn", "-tsn", fixture("output/basic-domain.pddl"), fixture("output/basic-problem.pddl")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Table of short names"), std::string::npos);
}

// The directory of the prefix does not exist, so creating the domain file fails. The user must see
// the path and the system's reason, and get exit status 1.
TEST(WriterGolden, UnwritableOutputIsAnError) {
  KovrinRun run = run_kovrin({"-s", "no-such-dir/out", fixture("output/basic-domain.pddl"),
                              fixture("output/basic-problem.pddl")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no-such-dir/out-d.pddl"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
  // open phases are closed on the way out
  EXPECT_NE(run.out.find("REGISTER: printNewPDDL() took "), std::string::npos);
  EXPECT_NE(run.out.find("REGISTER: main() took "), std::string::npos);
}

}  // namespace

namespace {

// SET-Q needs P; FORK's conditional effect (registered as 1) needs P;
// FINISH's conditional effect (registered as 2) adds P.
TEST(WriterGolden, ActionTraceAtHighVerbosity) {
  KovrinRun run =
      run_kovrin({"-v", "20", fixture("output/basic-domain.pddl"), fixture("output/basic-problem.pddl")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The 4 is one more than the old-Actions value of 3 for this same problem, because the action
  // list has a placeholder at index 0.
  EXPECT_NE(run.out.find("Actions:4\n==================================\n----------------\nAct: name = SET-Q"),
            std::string::npos);
  EXPECT_NE(run.out.find("===========\nReverse for atoms\n FALSE(1): \n"), std::string::npos);
  // Plain numbers are actions; a conditional effect is written as its own number with its action
  // in parentheses. So "2(3)" is effect 2, in action 3 (FINISH), and "1(2)" is effect 1, in action
  // 2 (FORK). The negative literal -P has a block of its own, empty here. The text is matched as
  // printed, spelling included.
  EXPECT_NE(run.out.find(" P(4): \n"
                         "requiered by: 1 \n"
                         "modified  by: \n"
                         "modi by when: 2(3) \n"
                         "req  by when: 1(2) \n"
                         "\n"
                         "-P(4): \n"
                         "requiered by: \n"
                         "modified  by: \n"
                         "modi by when: \n"
                         "req  by when: \n"
                         "-----------\n"
                         " Q(5): \n"
                         "requiered by: 2 3 \n"
                         "modified  by: 1 \n"),
            std::string::npos)
      << run.out;
  // The atom with the highest number, equal to the old-Atoms value of 10, is still listed.
  EXPECT_NE(run.out.find(" CONT_DUMMY(10): \n"), std::string::npos);
  // The trace is complete before the writer starts.
  EXPECT_NE(run.out.find("-----------\n===========\nREGISTER (entering): printNewPDDL()"), std::string::npos);
  // Without the verbosity the trace is not printed.
  run = run_kovrin({fixture("output/basic-domain.pddl"), fixture("output/basic-problem.pddl")});
  EXPECT_EQ(run.out.find("Reverse for atoms"), std::string::npos);
}

}  // namespace
