// Quantified and disjunctive preconditions and conditions end to end: the
// translation is solved breadth-first, the plan replayed on it and simulated
// in every initial state of the original problem; the expected plans are
// worked out by hand from the fixtures. Constructs that cannot be translated
// stop the run before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

std::string pddl(const std::string& name, const char* part) { return fixture("pddl/" + name + "-" + part + ".pddl"); }

struct Solved {
  std::vector<std::string> plan;
  std::optional<ClassicalProblem> classical;
  std::optional<ConformantProblem> original;
};

Solved solve(const std::string& name, const std::vector<std::string>& options) {
  Solved s;
  std::vector<std::string> args = options;
  args.push_back(pddl(name, "d"));
  args.push_back(pddl(name, "p"));
  KovrinRun run = run_kovrin(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("unexpected formula type"), std::string::npos);
  ClassicalParse c = parse_classical(run.files["new-d.pddl"], run.files["new-p.pddl"]);
  EXPECT_TRUE(c.problem.has_value()) << c.error;
  if (!c.problem) return s;
  s.classical = c.problem;
  SearchResult r = bfs_search(*c.problem, 100000);
  EXPECT_EQ(r.status, SearchStatus::Solved);
  // The steps that stand for ground actions, without merges.
  for (const std::string& step : r.plan)
    if (step.rfind("merge_", 0) != 0) s.plan.push_back(step);
  EXPECT_TRUE(check_plan(*c.problem, r.plan).ok) << check_plan(*c.problem, r.plan).message;
  ConformantLoad original = load_conformant(pddl(name, "d"), pddl(name, "p"));
  EXPECT_TRUE(original.problem.has_value()) << original.error;
  s.original = original.problem;
  if (original.problem) {
    SimResult sim = simulate(*original.problem, r.plan);
    EXPECT_TRUE(sim.ok) << sim.message;
  }
  return s;
}

size_t position(const std::vector<std::string>& plan, const std::string& step) {
  return static_cast<size_t>(std::find(plan.begin(), plan.end(), step) - plan.begin());
}

class Conditions : public testing::TestWithParam<std::vector<std::string>> {};

// finish needs every item ready, and item a only may be.
TEST_P(Conditions, ForallPreconditionNeedsEveryItemPrepared) {
  Solved s = solve("forall-prec", GetParam());
  ASSERT_EQ(s.plan.size(), 4u);
  EXPECT_EQ(s.plan.back(), "FINISH");
  for (const char* item : {"PREPARE_A", "PREPARE_B", "PREPARE_C"}) EXPECT_LT(position(s.plan, item), 3u) << item;
  ASSERT_TRUE(s.classical && s.original);
  EXPECT_FALSE(check_plan(*s.classical, {"FINISH"}).ok);
  EXPECT_FALSE(simulate(*s.original, {"PREPARE_B", "PREPARE_C", "FINISH"}).ok);
}

// finish b needs (or (open b) (lit b)); b1 is open in some initial states
// only, b2 in all. Only a certain disjunct lets a copy of finish apply.
TEST_P(Conditions, DisjunctivePreconditionNeedsACertainDisjunct) {
  Solved s = solve("or-prec", GetParam());
  ASSERT_EQ(s.plan.size(), 3u);
  EXPECT_LT(position(s.plan, "LIGHT_B1"), position(s.plan, "FINISH_B1_DISJ2"));
  EXPECT_LT(position(s.plan, "FINISH_B2_DISJ1"), 3u);
  ASSERT_TRUE(s.classical && s.original);
  EXPECT_FALSE(check_plan(*s.classical, {"SECURE", "FINISH_B1_DISJ1", "FINISH_B2_DISJ1"}).ok);
  // The original action of a copy fails where none of its disjuncts holds.
  SimResult bad = simulate(*s.original, {"SECURE", "FINISH_B1", "FINISH_B2"});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.message.find("no disjunct of the precondition of FINISH_B1"), std::string::npos) << bad.message;
}

// report needs some item ready; a or b is, but nobody knows which. That
// disjunction alone would do, but a copy needs one known disjunct: the
// translation is sound and here incomplete.
TEST_P(Conditions, ExistentialPreconditionNeedsAKnownWitness) {
  Solved s = solve("exists-prec", GetParam());
  ASSERT_EQ(s.plan.size(), 2u);
  const std::vector<std::pair<std::string, std::string>> witnesses = {
      {"PREPARE_A", "REPORT_DISJ1"}, {"PREPARE_B", "REPORT_DISJ2"}, {"PREPARE_C", "REPORT_DISJ3"}};
  EXPECT_NE(std::find(witnesses.begin(), witnesses.end(), std::make_pair(s.plan[0], s.plan[1])), witnesses.end())
      << s.plan[0] << " " << s.plan[1];
  ASSERT_TRUE(s.original);
  EXPECT_TRUE(simulate(*s.original, {"REPORT"}).ok);
}

// Glass is fragile and must be padded first; rock is not.
TEST_P(Conditions, ImplicationPrecondition) {
  Solved s = solve("imply-prec", GetParam());
  ASSERT_EQ(s.plan.size(), 3u);
  EXPECT_LT(position(s.plan, "PAD_GLASS"), position(s.plan, "SHIP_GLASS_DISJ2"));
  EXPECT_LT(position(s.plan, "SHIP_ROCK_DISJ1"), 3u);
  ASSERT_TRUE(s.classical);
  EXPECT_FALSE(check_plan(*s.classical, {"SHIP_GLASS_DISJ1", "SHIP_ROCK_DISJ1"}).ok);
}

// check marks a done when a is flagged and q or r holds, both unknown: the
// or in the condition must not be dropped.
TEST_P(Conditions, DisjunctionInsideAConditionIsKept) {
  Solved s = solve("or-when", GetParam());
  EXPECT_EQ(s.plan, (std::vector<std::string>{"SET-Q_A", "CHECK_A"}));
  ASSERT_TRUE(s.classical && s.original);
  EXPECT_FALSE(check_plan(*s.classical, {"CHECK_A"}).ok);
  EXPECT_FALSE(simulate(*s.original, {"CHECK_A"}).ok);
}

INSTANTIATE_TEST_SUITE_P(Options, Conditions,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-t0"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& info) {
                           return info.param.empty() ? std::string("Default") : std::string("Tags");
                         });

TEST(Conditions, CopiesMapBackToTheirGroundAction) {
  ConformantLoad l = load_conformant(pddl("or-prec", "d"), pddl("or-prec", "p"));
  ASSERT_TRUE(l.problem) << l.error;
  std::vector<std::string> names, originals;
  for (size_t i = 1; i < l.problem->actions.size(); ++i) {
    names.push_back(l.problem->actions[i].name);
    originals.push_back(l.problem->actions[i].original);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"LIGHT_B1", "LIGHT_B2", "SECURE", "FINISH_B1_DISJ1", "FINISH_B1_DISJ2",
                                             "FINISH_B2_DISJ1", "FINISH_B2_DISJ2"}));
  EXPECT_EQ(originals, (std::vector<std::string>{"LIGHT_B1", "LIGHT_B2", "SECURE", "FINISH_B1", "FINISH_B1",
                                                 "FINISH_B2", "FINISH_B2"}));
}

// A domain over n items whose finish action has the given precondition and
// effect, and a problem with the given goal.
struct Generated {
  std::string domain, problem;
};

Generated items(int n, const std::string& prec, const std::string& effect, const std::string& goal = "(done)") {
  std::string objects;
  for (int i = 1; i <= n; ++i) objects += " i" + std::to_string(i);
  Generated g;
  g.domain = temp_file(
      "(define (domain gen) (:requirements :typing :conditional-effects :quantified-preconditions)"
      " (:types item) (:predicates (p ?x - item) (q ?x - item) (done))"
      " (:action make :parameters (?x - item) :effect (and (p ?x) (q ?x)))"
      " (:action finish :precondition " + prec + " :effect " + effect + "))");
  g.problem = temp_file("(define (problem gen) (:domain gen) (:objects" + objects +
                        " - item) (:init (unknown (p i1))) (:goal " + goal + "))");
  return g;
}

TEST(Conditions, SixtyFourDisjunctsAreTranslated) {
  Generated g = items(6, "(forall (?x - item) (or (p ?x) (q ?x)))", "(done)");
  KovrinRun run = run_kovrin({g.domain, g.problem});
  EXPECT_EQ(run.status, 0) << run.err;
  // 6 make actions and 2^6 copies of finish, the last one requiring q of
  // every item.
  EXPECT_NE(run.out.find("GENERAL: number of actions = 70\n"), std::string::npos);
  EXPECT_NE(run.files["new-d.pddl"].find("(:action FINISH_DISJ64\n"), std::string::npos);
  EXPECT_EQ(run.files["new-d.pddl"].find("(:action FINISH_DISJ65\n"), std::string::npos);
}

TEST(Conditions, WhatCannotBeTranslatedStopsTheRun) {
  const std::string forall7 = "(forall (?x - item) (or (p ?x) (q ?x)))";
  struct Case {
    Generated g;
    const char* message;
  } cases[] = {
      {items(7, forall7, "(done)"),
       "ERROR: the precondition of schema FINISH has more than 64 disjuncts in disjunctive normal form\n"},
      {items(2, "(oneof (p i1) (q i1))", "(done)"),
       "ERROR: cannot translate (oneof ...) in the precondition of schema FINISH\n"},
      {items(2, "(not (unknown (p i1)))", "(done)"),
       "ERROR: cannot translate (unknown ...) in the precondition of schema FINISH\n"},
      {items(7, "(p i1)", "(when " + forall7 + " (done))"),
       "ERROR: the condition of a conditional effect of schema FINISH has more than 64 disjuncts in disjunctive "
       "normal form\n"},
      {items(2, "(p i1)", "(when (and (q i2) (unknown (q i1))) (done))"),
       "ERROR: cannot translate (unknown ...) in the condition of a conditional effect of schema FINISH\n"},
      {items(7, "(p i1)", "(done)", "(exists (?x - item) (and (p ?x) (q ?x)))"),
       "ERROR: the goal has more than 64 clauses in conjunctive normal form\n"},
      {items(2, "(p i1)", "(done)", "(or (done) (unknown (p i1)))"),
       "ERROR: cannot translate (unknown ...) in the goal\n"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"-t0"}}) {
      std::vector<std::string> args = options;
      args.push_back(c.g.domain);
      args.push_back(c.g.problem);
      KovrinRun run = run_kovrin(args);
      EXPECT_EQ(run.status, 1) << c.message;
      EXPECT_EQ(run.err, c.message);
      EXPECT_EQ(run.files.count("new-d.pddl") + run.files.count("new-p.pddl"), 0u) << c.message;
    }
  }
}

}  // namespace
