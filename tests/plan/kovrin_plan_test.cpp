// kovrin-plan end to end: plans it prints hold in every initial state as the
// problems read, problems without a plan are reported as such, and bad input
// and plans that fail the check never reach standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

KovrinRun plan(std::vector<std::string> options, const std::string& domain, const std::string& problem) {
  options.push_back(domain);
  options.push_back(problem);
  return run_program(KOVRIN_PLAN_BINARY, options);
}

const std::string kParcelsDomain = fixture("plan/parcels/domain.pddl");
const std::string kParcelsProblem = fixture("plan/parcels/problem.pddl");

// The bomb may be in any of the three parcels and only dunking its own parcel
// defuses it: a plan is valid in every initial state exactly when it dunks
// all three, and three steps do.
void expect_dunks_all_three(const std::string& out) {
  std::vector<std::string> steps = lines_of(out);
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(steps, (std::vector<std::string>{"(dunk a)", "(dunk b)", "(dunk c)"})) << out;
}

TEST(KovrinPlan, SolvesWithTheBuiltInSearchAndSaysHow) {
  const std::string written = temp_file("", ".plan");
  KovrinRun r = plan({"--write-plan", written}, kParcelsDomain, kParcelsProblem);
  ASSERT_EQ(r.status, 0) << r.err;
  expect_dunks_all_three(r.out);
  EXPECT_EQ(read_file(written), r.out);
  EXPECT_NE(r.err.find("solved by translation -t0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("plan of 3 steps (1 translation steps dropped), valid in every initial state"),
            std::string::npos)
      << r.err;
}

TEST(KovrinPlan, OneTranslationAndItsTrace) {
  const std::string trace = temp_file("", ".trace");
  KovrinRun r = plan({"--translation", "-t0 -mac", "--trace", trace}, kParcelsDomain, kParcelsProblem);
  ASSERT_EQ(r.status, 0) << r.err;
  expect_dunks_all_three(r.out);
  EXPECT_TRUE(has_line(read_file(trace), "CALL: kovrin -t0 -mac " + kParcelsDomain + " " + kParcelsProblem));
}

// Exactly one of two lamps is lit and switching off only acts on a lit
// lamp; the goal asks both to be off and lit together, which no action
// makes true: no plan exists. The tag configurations only say that they
// found none, each why; sampling proves that none exists.
TEST(KovrinPlan, NoPlanIsReportedWithEachConfiguration) {
  const std::string domain = temp_file(
      "(define (domain lamps) (:predicates (lit ?x) (off ?x))\n"
      "  (:action switch-off :parameters (?x) :effect (when (lit ?x) (off ?x))))\n");
  const std::string problem = temp_file(
      "(define (problem two) (:domain lamps) (:objects l1 l2)\n"
      "  (:init (oneof (lit l1) (lit l2))) (:goal (and (off l1) (off l2))))\n");
  KovrinRun r = plan({"--time-limit", "60", "--mode", "tags"}, domain, problem);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no plan found"), std::string::npos) << r.err;
  EXPECT_EQ(count_prefix(r.err, "  "), 3) << r.err;

  KovrinRun all = plan({"--time-limit", "60"}, domain, problem);
  EXPECT_EQ(all.status, 1) << all.err;
  EXPECT_EQ(all.out, "");
  EXPECT_NE(all.err.find("no conformant plan exists"), std::string::npos) << all.err;
}

// The two lamps of the example, exactly one lit: the empty plan fails in a
// state with one lamp lit, whose plan switches that lamp off and fails in the
// other state; with both states sampled the plan switches both off. Two
// rounds, two states.
TEST(KovrinPlan, SamplingSolvesInTwoRounds) {
  const std::string written = temp_file("", ".plan");
  KovrinRun r = plan({"--mode", "sample", "--write-plan", written}, fixture("example/domain.pddl"),
                     fixture("example/problem.pddl"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> steps = lines_of(r.out);
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(steps, (std::vector<std::string>{"(switch-off l1)", "(switch-off l2)"})) << r.out;
  EXPECT_EQ(read_file(written), r.out);
  EXPECT_NE(r.err.find("solved by sampling: 2 rounds, 2 initial states sampled"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("plan of 2 steps, valid in every initial state"), std::string::npos) << r.err;
}

// The lock of tests/fixtures/plan/two-locks is left- or right-handed: each
// kind has a one-step plan, and any turn jams the other kind, so no plan
// serves both. The portfolio's tag translations find none; sampling proves
// it with the two states, which the certificate lists (one line each, the
// open atoms' values).
TEST(KovrinPlan, NoConformantPlanWithItsCertificate) {
  const std::string domain = fixture("plan/two-locks/domain.pddl");
  const std::string problem = fixture("plan/two-locks/problem.pddl");
  for (const char* mode : {"sample", "portfolio"}) {
    const std::string certificate = temp_file("", ".txt");
    KovrinRun r = plan({"--mode", mode, "--certificate", certificate}, domain, problem);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no conformant plan exists: no plan reaches the goal from all of 2 initial states sampled"),
              std::string::npos)
        << r.err;
    std::vector<std::string> lines = lines_of(read_file(certificate));
    ASSERT_EQ(lines.size(), 4u) << read_file(certificate);
    EXPECT_EQ(lines[0].rfind("; No conformant plan exists", 0), 0u);
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(lines[2], "(left-handed) (not (right-handed))");
    EXPECT_EQ(lines[3], "(not (left-handed)) (right-handed)");
  }
}

// (finish) needs (or (p) (q)) and exactly one of them holds, so (finish)
// alone is a conformant plan. The front end splits the precondition into one
// action per disjunct, and neither applies in both initial states: no mode
// finds the plan, and sampling must not claim that none exists.
TEST(KovrinPlan, SplitDisjunctivePreconditionIsNoProof) {
  const std::string domain = temp_file(
      "(define (domain disj) (:predicates (p) (q) (done))\n"
      "  (:action finish :precondition (or (p) (q)) :effect (done)))\n");
  const std::string problem =
      temp_file("(define (problem d1) (:domain disj) (:init (oneof (p) (q))) (:goal (done)))\n");
  KovrinRun r = plan({"--mode", "sample"}, domain, problem);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no plan found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("that proves nothing here"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("no conformant plan exists"), std::string::npos) << r.err;
}

// An outside planner's plan is checked like the built-in one's: one that
// misses a parcel fails and is not printed, one that dunks all three passes.
TEST(KovrinPlan, OutsidePlannerPlansAreChecked) {
  KovrinRun bad = plan({"--translation", "-t0", "--planner", "printf '(dunk_a)\\n(dunk_b)\\n' > {plan}"},
                       kParcelsDomain, kParcelsProblem);
  EXPECT_EQ(bad.status, 1) << bad.err;
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("failed the check"), std::string::npos) << bad.err;

  KovrinRun good = plan({"--planner", "test -s {domain} && test -s {problem} && "
                                      "printf '(dunk_c)\\n(dunk_b)\\n(dunk_a)\\n(merge_defused___1)\\n' > {plan}"},
                        kParcelsDomain, kParcelsProblem);
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "(dunk c)\n(dunk b)\n(dunk a)\n");
}

TEST(KovrinPlan, BadInputAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string broken = temp_file("(define (problem p) (:domain parcels) (:init (oneof ");
  const std::vector<Case> cases = {
      {{kParcelsDomain, "/nonexistent/p.pddl"}, 2, "cannot read /nonexistent/p.pddl"},
      {{kParcelsDomain, broken}, 2, broken},
      {{"--time-limit", "soon", kParcelsDomain, kParcelsProblem}, 2, "--time-limit needs a positive number"},
      {{"--bogus", kParcelsDomain, kParcelsProblem}, 2, "unknown option --bogus"},
      {{"--mode", "all", kParcelsDomain, kParcelsProblem}, 2, "--mode: expected portfolio, tags or sample"},
      {{"--mode", "sample", "--translation", "-t0", kParcelsDomain, kParcelsProblem}, 2, "takes no --translation"},
      {{kParcelsDomain}, 2, "expected DOMAIN PROBLEM"},
      // Contingent problems get policies; translations are for conformant ones.
      {{"--translation", "-t0", fixture("contingent/probe-domain.pddl"), fixture("contingent/probe-problem.pddl")},
       2,
       ":observe"},
  };
  for (const Case& c : cases) {
    KovrinRun r = run_program(KOVRIN_PLAN_BINARY, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
