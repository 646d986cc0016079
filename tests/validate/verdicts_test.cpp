// kovrin-validate on small problems whose verdicts were worked out by hand:
// the verdict, the failing step or goal, and the initial state it names.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

// Options go before the three file names. The vector is taken by value, so adding the names leaves
// the caller's list, such as the one in a table entry, unchanged.
KovrinRun validate(const std::string& domain, const std::string& problem, const std::string& plan,
                   std::vector<std::string> options = {}) {
  options.push_back(domain);
  options.push_back(problem);
  options.push_back(temp_file(plan, ".plan"));
  return run_program(KOVRIN_VALIDATE_BINARY, options);
}

std::string vfix(const std::string& name) { return fixture("validate/" + name + ".pddl"); }

// The atoms the "initial state:" line lists as true and as false.
void state_line(const std::string& out, std::set<std::string>& t, std::set<std::string>& f) {
  // The sets are added to, never cleared, so callers pass empty ones. Without a matching line both
  // stay empty.
  for (const std::string& line : lines_of(out)) {
    const std::string key = "  initial state:";
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream in(line.substr(key.size()));
    std::string word, atom;
    std::set<std::string>* into = nullptr;
    // Reading by whitespace splits an atom with arguments, so the words are glued together again
    // until one closes the parenthesis. From "true: (lit l2); false: (lit l1)" come "(lit" and
    // "l2);", which join to "(lit l2)" and go into t; after "false:" the atom "(lit l1)" goes into
    // f.
    while (in >> word) {
      if (word == "true:" || word == "false:") {
        // A label only redirects the atoms that follow it, so either list may be absent from the
        // line.
        into = word == "true:" ? &t : &f;
        continue;
      }
      atom += (atom.empty() ? "" : " ") + word;
      // The semicolon between the two lists sticks to the last atom of the first. It has to go
      // before the test for the closing parenthesis, or that atom would run on into the next one.
      if (!atom.empty() && atom.back() == ';') atom.pop_back();
      if (atom.back() == ')' && into) {
        into->insert(atom);
        atom.clear();
      }
    }
    // Only the first such line counts. Where a warning with its own state precedes the verdict,
    // the state read is the warning's.
    return;
  }
}

// One table row: the input files and plan text, the expected exit status, and what the output must
// contain. Status 0 stands for a valid plan and 1 for an invalid one.
struct Case {
  const char* what;
  std::string domain, problem;
  const char* plan;
  int status;
  const char* message;                  // a line of standard output begins with it
  std::set<std::string> state_true;    // atoms the named initial state must make true
  // An empty set demands nothing, which suits rows with a valid plan and rows where the choice of
  // state is left open.
  std::set<std::string> state_false;
};

// Several rows share a problem and differ by a step, so that each initial state in turn is the one
// that fails. With the or3 files, (use-a) alone must fail where only b holds, while adding (use-b)
// makes the plan valid.
TEST(Verdicts, HandDerivedTable) {
  const std::string lamps_d = fixture("example/domain.pddl"), lamps_p = fixture("example/problem.pddl");
  const std::string groups_d = fixture("tags/two-groups-domain.pddl"), groups_p = fixture("tags/two-groups-problem.pddl");
  const Case cases[] = {
      {"both lamps off, kovrin's names and the schema form", lamps_d, lamps_p, "(switch-off_l1)\n(SWITCH-OFF l2)\n", 0,
       "Plan valid: 2 steps (0 translation steps dropped), goal reached in every initial state", {}, {}},
      {"steps numbered and with costs, as planners print them", lamps_d, lamps_p,
       "0: (switch-off_l1) [1]\n1:(SWITCH-OFF l2)[1.000] ; last\n", 0, "Plan valid: 2 steps", {}, {}},
      {"a lamp left on where l2 was lit", lamps_d, lamps_p, "(switch-off_l1)\n", 1,
       "Plan invalid: at the end of the plan the goal (not (lit l2)) does not hold", {"(lit l2)"}, {"(lit l1)"}},
      {"a precondition that holds in one state only", vfix("pre-d"), vfix("pre-p"), "(go)\n", 1,
       "Plan invalid: step 1 ((go), line 1 of ", {"(q)"}, {"(p)"}},
      {"the precondition made to hold; comments and empty lines", vfix("pre-d"), vfix("pre-p"),
       "; found by hand\n\n(fix)\n  (go)  ; done\n", 0, "Plan valid: 2 steps (0 translation", {}, {}},
      {"or: a and b each reach ok", vfix("or3-d"), vfix("or3-p"), "(use-a)\n(use-b)\n", 0, "Plan valid: 2 steps", {}, {}},
      {"or: b alone is left out", vfix("or3-d"), vfix("or3-p"), "(use-a)\n", 1,
       "Plan invalid: at the end of the plan the goal (ok) does not hold", {"(b)"}, {"(a)"}},
      {"or: the third state, where both hold", vfix("or3-d"), vfix("or3-p"), "(use-a)\n(use-b)\n(spoil)\n", 1,
       "Plan invalid: at the end of the plan the goal (ok) does not hold", {"(a)", "(b)"}, {}},
      {"unknown p, false", vfix("open-d"), vfix("open-p"), "(if-p)\n", 1,
       "Plan invalid: at the end of the plan the goal (or (g1) (g2)) does not hold", {}, {"(p)"}},
      {"unknown p, true", vfix("open-d"), vfix("open-p"), "(if-not-p)\n", 1, "Plan invalid: at the end", {"(p)"}, {}},
      {"unknown p, both; the goal action of the translation", vfix("open-d"), vfix("open-p"),
       "(if-p)\n(if-not-p)\n(make_end_disj_goal)\n", 0, "Plan valid: 2 steps (1 translation steps dropped)", {}, {}},
      {"conditions read the state before the step", vfix("swap-d"), vfix("swap-p"), "(push)\n", 1,
       "Plan invalid: at the end of the plan the goal (left) does not hold", {"(left)"}, {"(right)"}},
      {"two swaps", vfix("swap-d"), vfix("swap-p"), "(push)\n(push)\n", 1, "Plan invalid: at the end", {"(right)"},
       {"(left)"}},
      {"a conditional effect only where it matters", vfix("swap-d"), vfix("swap-p"), "(to-left)\n", 0,
       "Plan valid: 1 steps", {}, {}},
      {"deletes before adds, with a warning", vfix("adddel-d"), vfix("adddel-p"), "(touch)\n", 0,
       "Warning: step 1 ((touch), line 1 of ", {"(c)"}, {}},
      {"merge steps dropped and counted", groups_d, groups_p, "(FA1)\n(fa2)\n(merge_G___1)\n", 0,
       "Plan valid: 2 steps (1 translation steps dropped), goal reached in every initial state", {}, {}},
      {"reset undoes g where h holds", groups_d, groups_p, "(fa1)\n(fa2)\n(reset)\n(merge_g___1)\n", 1,
       "Plan invalid: at the end of the plan the goal (g) does not hold", {"(h)"}, {}},
      {"colliding names in the schema form", vfix("collide-d"), vfix("collide-p"), "(a b_c)\n(A_B c)\n", 0,
       "Plan valid: 2 steps", {}, {}},
      // kovrin writes a(b_c) as A_B_C and the later a_b(c) as A_B_C_2.
      {"colliding names as kovrin writes them", vfix("collide-d"), vfix("collide-p"), "(a_b_c)\n(A_B_C_2)\n", 0,
       "Plan valid: 2 steps", {}, {}},
      {"the renamed action is the later one", vfix("collide-d"), vfix("collide-p"), "(a_b_c_2)\n", 1,
       "Plan invalid: at the end of the plan the goal (did-a b_c) does not hold", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KovrinRun run = validate(c.domain, c.problem, c.plan);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    // Verdicts and warnings belong on standard output; even a rejected plan must leave standard
    // error empty.
    EXPECT_EQ(run.err, "");
    bool found = false;
    // Calling rfind with position 0 tests for a prefix, so a message may stop before details such
    // as the plan file's path. The matching line may stand anywhere in the output, since a warning
    // can come before the verdict.
    for (const std::string& line : lines_of(run.out)) found = found || line.rfind(c.message, 0) == 0;
    EXPECT_TRUE(found) << run.out;
    // Fresh sets for each row, because state_line only adds to them.
    std::set<std::string> t, f;
    state_line(run.out, t, f);
    // The named state may list more atoms than the row asks for; only the ones given here are
    // looked up.
    for (const std::string& a : c.state_true) EXPECT_TRUE(t.count(a)) << a << " in\n" << run.out;
    for (const std::string& a : c.state_false) EXPECT_TRUE(f.count(a)) << a << " in\n" << run.out;
  }
}

// The table matches single lines by their beginning. These two searches span line breaks, so they
// also fix that the initial state follows directly on the failure or warning it explains.
TEST(Verdicts, FailureDetail) {
  KovrinRun pre = validate(vfix("pre-d"), vfix("pre-p"), "(go)\n");
  EXPECT_NE(pre.out.find("precondition (p) does not hold\n  initial state: true: (q); false: (p)\n"), std::string::npos)
      << pre.out;
  KovrinRun warn = validate(vfix("adddel-d"), vfix("adddel-p"), "(touch)\n");
  // The warning does not change the verdict: an atom both added and deleted ends up true, and the
  // plan is still reported as valid.
  EXPECT_NE(warn.out.find("adds and deletes (a) (it ends up true)\n  initial state: true: (c)\nPlan valid: 1 steps"),
            std::string::npos)
      << warn.out;
}

// Input that cannot be checked must end with status 2, apart from the 1 of an invalid plan, so a
// caller can tell a bad file from a bad plan.
TEST(Verdicts, BadInput) {
  const std::string lamps_d = fixture("example/domain.pddl"), lamps_p = fixture("example/problem.pddl");
  struct Bad {
    std::string domain, problem;
    const char* plan;
    std::vector<std::string> options;
    const char* message;  // part of standard error
  };
  const Bad cases[] = {
      {vfix("missing-d"), lamps_p, "(switch-off_l1)\n", {}, "cannot read " },
      {vfix("pre-d"), vfix("syntax-p"), "(go)\n", {}, "syntax-p.pddl:4: parse error"},
      {vfix("collide-d"), vfix("object-p"), "(a c)\n", {}, "no object for D"},
      // The front end ends its run; the validator says on which files.
      {vfix("collide-d"), vfix("object-p"), "(a c)\n", {}, "object-p.pddl: the front end stopped on this input\n"},
      {fixture("contingent/probe-domain.pddl"), fixture("contingent/probe-problem.pddl"), "(a)\n", {},
       "only conformant plans are checked"},
      {lamps_d, lamps_p, "(switch-off_l1)\nswitch-off_l2\n", {}, ".plan:2: expected a step"},
      {lamps_d, lamps_p, "(switch-off_l1) (switch-off_l2)\n", {}, ".plan:1: expected a step"},
      {lamps_d, lamps_p, "0: (switch-off_l1) [one]\n", {}, ".plan:1: expected a step"},
      {lamps_d, lamps_p, "(switch-off_l1) [1] (switch-off_l2)\n", {}, ".plan:1: expected a step"},
      {lamps_d, lamps_p, "0 (switch-off_l1)\n", {}, ".plan:1: expected a step"},
      {lamps_d, lamps_p, "; lamps\n\n(switch-on_l1)\n", {}, ".plan:3: (switch-on_l1) is no action of the problem"},
      {lamps_d, lamps_p, "(switch-off l1 l2)\n", {}, ".plan:1: (switch-off l1 l2) is no action"},
      {lamps_d, lamps_p, "(merge_x)\n(switch-off_l1)\n(switch-off_l2)\n", {"--max-steps", "1"},
       ".plan:3: the plan has more than 1 steps"},
      {lamps_d, lamps_p, "(switch-off_l1)\n", {"--max-steps", "none"}, "--max-steps needs a positive number"},
      {lamps_d, lamps_p, "(switch-off_l1)\n", {"--frob"}, "unknown option --frob"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.message);
    KovrinRun run = validate(c.domain, c.problem, c.plan, c.options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The front end's trace never reaches standard output.
    EXPECT_EQ(run.out, "");
  }
  // With the plan argument left out, the program must say which arguments it expects.
  KovrinRun two = run_program(KOVRIN_VALIDATE_BINARY, {lamps_d, lamps_p});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("expected DOMAIN PROBLEM PLAN"), std::string::npos);
}

TEST(Verdicts, Options) {
  const std::string groups_d = fixture("tags/two-groups-domain.pddl"), groups_p = fixture("tags/two-groups-problem.pddl");
  // Creates the file up front to get a path; the run below has to replace its empty content.
  const std::string out = temp_file("", ".plan");
  // The plan mixes a translation step and upper case to show what is written: the merge step is
  // gone and FA2 comes out as fa2. The verdict is 1 because reset undoes g where h holds, as in
  // the table above.
  KovrinRun written = validate(groups_d, groups_p, "(merge_g___1)\n(fa1)\n(FA2)\n(reset)\n", {"--write-plan", out});
  EXPECT_EQ(written.status, 1);  // written all the same
  EXPECT_EQ(read_file(out), "(fa1)\n(fa2)\n(reset)\n");

  // With --quiet the exit status is the only carrier of the verdict, so it must still be 1 for
  // this failing plan.
  KovrinRun quiet = validate(groups_d, groups_p, "(fa1)\n(reset)\n", {"--quiet"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  // Two steps under a limit of 2: the limit itself is still allowed.
  EXPECT_EQ(validate(groups_d, groups_p, "(fa1)\n(fa2)\n", {"--quiet", "--max-steps", "2"}).status, 0);

  // Help must work without any file names and end with status 0. Only the beginning of the text is
  // compared, so the list of options can change freely.
  KovrinRun help = run_program(KOVRIN_VALIDATE_BINARY, {"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kovrin-validate [options] DOMAIN PROBLEM PLAN\n", 0), 0u);
}

}  // namespace
