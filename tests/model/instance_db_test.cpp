// End-to-end checks of the instance database: the uncertainty block of the
// initial situation, the relevance summary, the goal compilation and the
// errors on bad goals. Expected lines are worked out by hand from the
// fixtures: 0-ary predicates get grounding numbers in alphabetical order, the
// reachable ones then get instance numbers from 3 on.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/run_kovrin.h"

namespace {

// Lines from the first one starting with `first` through the first one
// starting with `last` after it.
std::vector<std::string> block(const std::string& out, const std::string& first, const std::string& last) {
  std::vector<std::string> lines = lines_of(out), res;
  bool in = false;
  for (const std::string& l : lines) {
    if (!in && l.rfind(first, 0) == 0) in = true;
    if (!in) continue;
    res.push_back(l);
    if (res.size() > 1 && l.rfind(last, 0) == 0) break;
  }
  return res;
}

struct UncertaintyCase {
  const char* name;
  const char* domain;
  const char* problem;
  std::vector<std::string> extra_args;
  std::vector<std::string> uncertainty;  // "Unknown atoms: " .. "---- end uncertainty: "
  std::vector<std::string> relevance;    // "Unknown relevant = " .. "Static oneof atoms: "
};

void PrintTo(const UncertaintyCase& c, std::ostream* os) { *os << c.name; }

std::vector<UncertaintyCase> uncertainty_cases() {
  const std::string end = "---- end uncertainty: ";
  return {
      // a b g reachable: A=3 B=4 G=5; closed world makes g false.
      {"facts_only",
       "basic-d.pddl",
       "facts-p.pddl",
       {},
       {"Unknown atoms: 0", "Simply unknown atoms: 0", "Known atoms: A B G ",
        "True literals (after unit resolution): -G A B 3", "", end},
       {"Unknown relevant = 0", "Unknown = 0", "Static oneof atoms: "}},
      // The clause {b, -b} is dropped; b stays unknown but unconstrained.
      {"tautological_or",
       "basic-d.pddl",
       "tautology-p.pddl",
       {},
       {"Unknown atoms: B 1", "Simply unknown atoms: B 1", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "", end},
       {"Unknown relevant = 0", "Unknown = 1", "Static oneof atoms: "}},
      // (unknown b) behaves as the tautology above.
      {"unknown_statement",
       "basic-d.pddl",
       "unknown-p.pddl",
       {},
       {"Unknown atoms: B 1", "Simply unknown atoms: B 1", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "", end},
       {"Unknown relevant = 0", "Unknown = 1", "Static oneof atoms: "}},
      // A=3 B=4 C=5 D=6 G=7; the one-of in clause form, clauses in
      // lexicographic order of the grounding numbers b=2 c=3 d=4.
      {"oneof_three",
       "basic-d.pddl",
       "oneof3-p.pddl",
       {},
       {"Unknown atoms: B C D 3", "Simply unknown atoms: 0", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "Oneof (0): B C D 3", "Or (0): -D -C 2",
        "Or (1): -D -B 2", "Or (2): -C -B 2", "Or (3): B C D 3", "", end},
       {"Unknown relevant = 3", "Unknown = 3", "QRZ static oneof during collectin 4, 5, 6, ",
        "Static oneof atoms: 4 5 6 "}},
      {"oneof_three_as_or",
       "basic-d.pddl",
       "oneof3-p.pddl",
       {"-or"},
       {"Unknown atoms: B C D 3", "Simply unknown atoms: 0", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "Or (0): B C D 3", "", end},
       {"Unknown relevant = 3", "Unknown = 3", "Static oneof atoms: "}},
      // A=3 B=4 C=5 G=6; the unit a removes -a from the clause.
      {"unit_shortens_clause",
       "basic-d.pddl",
       "shorten-p.pddl",
       {},
       {"Unknown atoms: A B C 3", "Simply unknown atoms: 0", "Known atoms: G ",
        "True literals (after unit resolution): -G A 2", "Or (0): B C 2", "", end},
       {"Unknown relevant = 3", "Unknown = 3", "Static oneof atoms: "}},
      // A=3 B=4 G=5; the clause {-a, b} becomes the unit b.
      {"unit_derives_literal",
       "basic-d.pddl",
       "derive-p.pddl",
       {},
       {"Unknown atoms: A B 2", "Simply unknown atoms: 0", "Known atoms: G ",
        "True literals (after unit resolution): -G A B 3", "", end},
       {"Unknown relevant = 2", "Unknown = 2", "Static oneof atoms: "}},
      // A=3 B=4 G=5; an unconstrained b matters when effects test it both ways.
      {"unknown_tested_both_ways",
       "cond-both-d.pddl",
       "cond-unknown-p.pddl",
       {},
       {"Unknown atoms: B 1", "Simply unknown atoms: B 1", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "", end},
       {"Unknown relevant = 1", "Unknown = 1", "Static oneof atoms: "}},
      {"tautology_tested_both_ways",
       "cond-both-d.pddl",
       "cond-tautology-p.pddl",
       {},
       {"Unknown atoms: B 1", "Simply unknown atoms: B 1", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "", end},
       {"Unknown relevant = 1", "Unknown = 1", "Static oneof atoms: "}},
      {"unknown_tested_one_way",
       "cond-pos-d.pddl",
       "cond-unknown-p.pddl",
       {},
       {"Unknown atoms: B 1", "Simply unknown atoms: B 1", "Known atoms: A G ",
        "True literals (after unit resolution): -G A 2", "", end},
       {"Unknown relevant = 0", "Unknown = 1", "Static oneof atoms: "}},
  };
}

class Uncertainty : public testing::TestWithParam<UncertaintyCase> {};

TEST_P(Uncertainty, PrintsTheSplitOfTheInitialSituation) {
  const UncertaintyCase& c = GetParam();
  std::vector<std::string> args = c.extra_args;
  args.insert(args.end(), {"-v", "5", fixture(std::string("model/") + c.domain),
                           fixture(std::string("model/") + c.problem)});
  KovrinRun r = run_kovrin(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(block(r.out, "Unknown atoms: ", "---- end uncertainty: "), c.uncertainty);
  EXPECT_EQ(block(r.out, "Unknown relevant = ", "Static oneof atoms: "), c.relevance);
  EXPECT_EQ(r.err.find("contradictory"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(InstanceDB, Uncertainty, testing::ValuesIn(uncertainty_cases()),
                         [](const testing::TestParamInfo<UncertaintyCase>& i) { return std::string(i.param.name); });

TEST(InstanceDB, UnknownStatementLeavesTheAtomOutOfTheInitialKnowledge) {
  for (const char* problem : {"model/unknown-p.pddl", "model/tautology-p.pddl", "model/facts-p.pddl"}) {
    KovrinRun r = run_kovrin({"-sn", fixture("model/basic-d.pddl"), fixture(problem)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string& p = r.files["new-p.pddl"];
    const bool b_known = std::string(problem) == "model/facts-p.pddl";
    EXPECT_NE(p.find("(k_A)"), std::string::npos) << problem << p;
    EXPECT_EQ(p.find("(k_B)") != std::string::npos, b_known) << problem << p;
    EXPECT_EQ(p.find("(kn_B)"), std::string::npos) << problem << p;
  }
}

TEST(InstanceDB, WithoutVerbosityTheSetsPrintOnlyTheirSizes) {
  KovrinRun r = run_kovrin({fixture("model/basic-d.pddl"), fixture("model/oneof3-p.pddl")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> expected = {"Unknown atoms: 3",
                                       "Simply unknown atoms: 0",
                                       "Known atoms: 2",
                                       "True literals (after unit resolution): 2",
                                       "Oneof (0): 3",
                                       "Or (0): 2",
                                       "Or (1): 2",
                                       "Or (2): 2",
                                       "Or (3): 3",
                                       "",
                                       "---- end uncertainty: "};
  EXPECT_EQ(block(r.out, "Unknown atoms: ", "---- end uncertainty: "), expected);
  EXPECT_TRUE(has_line(r.out, "Reachable 5")) << r.out;
  EXPECT_TRUE(has_line(r.out, "GENERAL: number of actions = 1")) << r.out;
}

TEST(InstanceDB, ContradictoryInitialSituationWarnsAndGoesOn) {
  std::vector<std::string> args = {"-v", "5", fixture("model/basic-d.pddl"), fixture("model/contradiction-p.pddl")};
  KovrinRun r = run_kovrin(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("WARNING: the initial situation is contradictory"), std::string::npos) << r.err;
  // A=3 G=4; both a and not a end up true.
  EXPECT_TRUE(has_line(r.out, "True literals (after unit resolution): -G -A A 3")) << r.out;
  EXPECT_FALSE(r.files.empty());
}

TEST(InstanceDB, DisjunctiveGoalSharesConditionalEffects) {
  KovrinRun r = run_kovrin({"-v", "20", fixture("model/disjgoal-d.pddl"), fixture("model/disjgoal-p.pddl")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A=3 B=4 C=5 D=6; the clauses {b, c} and {b, d} get end_0=7 and end_1=8.
  EXPECT_TRUE(has_line(r.out, "atom end_0 for goal clause (4,5,)")) << r.out;
  EXPECT_TRUE(has_line(r.out, "atom end_1 for goal clause (4,6,)")) << r.out;
  // The goal action comes after the three ground actions; all four need FOO.
  // The second effect on b merged into the first, joining the empty comments.
  std::vector<std::string> dump = block(r.out, "Act: name = make_end_disj_goal index = 4", "branches: ");
  std::vector<std::string> expected = {"Act: name = make_end_disj_goal index = 4",
                                       "prec: 2 ",
                                       "eff: -2 ",
                                       "When: father = 4 index = 1",
                                       "prec: 4 ",
                                       "eff: 7 8 ",
                                       "comment: . ",
                                       "When: father = 4 index = 2",
                                       "prec: 5 ",
                                       "eff: 7 ",
                                       "comment: ",
                                       "When: father = 4 index = 3",
                                       "prec: 6 ",
                                       "eff: 8 ",
                                       "comment: ",
                                       "",
                                       "branches: "};
  EXPECT_EQ(dump, expected);
  for (const char* name : {"MK-B", "MK-C", "MK-D"}) {
    std::vector<std::string> a = block(r.out, std::string("Act: name = ") + name + " index", "prec: ");
    ASSERT_EQ(a.size(), 2u) << name;
    // a holds initially and never changes, so it left the precondition.
    EXPECT_EQ(a[1], "prec: 2 ") << name;
  }
  EXPECT_TRUE(has_line(r.out, "GENERAL: number of actions = 3")) << r.out;
  // ACTIVE=9, ALL_END=10, CONT_DUMMY=11; FOO is deleted, the end atoms added.
  EXPECT_TRUE(has_line(r.out, "Static atoms (5): FALSE A ACTIVE ALL_END CONT_DUMMY ")) << r.out;
}

// An atom no action reaches keeps its initial value, false: a goal literal
// (not h) holds for good and is dropped, a goal literal h can never hold.
TEST(InstanceDB, GoalAtomsNoActionReaches) {
  struct Case {
    const char* domain;
    const char* problem;
    int status;
    const char* err;  // standard error after the problem's path
    std::vector<std::string> goal;  // the written goal, when written
  } cases[] = {
      {"unreach-d", "unreach-pos-p", 1,
       ":3: the goal can never hold: (H) is false initially and no action makes it true; the problem has no plan\n",
       {}},
      // (P O2) is first met in the goal: O2 is not of the parameter's type.
      {"typed-d", "typed-pos-p", 1,
       ":4: the goal can never hold: (P O2) is false initially and no action makes it true; the problem has no "
       "plan\n",
       {}},
      {"unreach-d", "unreach-neg-p", 0, nullptr, {"k_g"}},
      {"typed-d", "typed-neg-p", 0, nullptr, {"k_p_o1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string problem = fixture(std::string("model/") + c.problem + ".pddl");
    KovrinRun r = run_kovrin({"-sn", fixture(std::string("model/") + c.domain + ".pddl"), problem});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out.find("to raise"), std::string::npos) << r.out;
    if (c.err) {
      EXPECT_EQ(r.err, "ERROR: " + problem + c.err);
      EXPECT_TRUE(r.files.empty());
      continue;
    }
    EXPECT_EQ(r.err, "");
    ClassicalParse written = parse_classical(r.files["new-d.pddl"], r.files["new-p.pddl"]);
    ASSERT_TRUE(written.problem) << written.error;
    std::vector<std::string> goal;
    for (int a : written.problem->goal_pos) goal.push_back(written.problem->atoms[static_cast<size_t>(a)]);
    EXPECT_TRUE(written.problem->goal_neg.empty());
    EXPECT_EQ(goal, c.goal);
  }
}

TEST(InstanceDB, WholeTraceAtHighVerbosity) {
  KovrinRun r = run_kovrin({"-v", "20", fixture("model/trace-d.pddl"), fixture("model/trace-p.pddl")});
  EXPECT_LT(r.status, 128) << "crashed: " << r.err;
  // Grounding: (A)=1 (B)=2 (G)=3 (H)=4 (ON O2)=5 (ON O1)=6; h and (on o1)
  // never become reachable. Operators in the order found: (GO O2), then
  // (LOOK O1) and (LOOK O2), then (BAD O1) and (BAD O2), whose effects hold g
  // and not g. No action reaches h, false, so the goal clause {b, h} is {b},
  // compiled into the end atom 7.
  std::vector<std::string> expected = {"REGISTER (entering): initInstanceDB()",
                                       "Initial unknown vars: ",
                                       "for atom A. old value = 1. new value = 3",
                                       "for atom B. old value = 2. new value = 4",
                                       "for atom G. old value = 3. new value = 5",
                                       "for atom ON_O2. old value = 5. new value = 6",
                                       "Unknown atoms: 0",
                                       "Simply unknown atoms: 0",
                                       "Known atoms: A B G ON_O2 ",
                                       "True literals (after unit resolution): -G -B A ON_O2 4",
                                       "",
                                       "---- end uncertainty: ",
                                       "Reachable 4",
                                       "Action (0) ",
                                       "(GO O2) active ",
                                       "Action (1) ",
                                       "(LOOK O1) active ",
                                       "Observation LOOK_O1 saved",
                                       "Action (2) ",
                                       "(LOOK O2) active ",
                                       "Observation LOOK_O2 saved",
                                       "Action (3) ",
                                       "(BAD O1) inactive ",
                                       "Action (4) ",
                                       "(BAD O2) inactive ",
                                       "GENERAL: number of actions = 1",
                                       "Adding goal atoms not reachable",
                                       "atom end_0 for goal clause (4,)",
                                       "REGISTER: initInstanceDB() took "};
  std::vector<std::string> got = block(r.out, "REGISTER (entering): initInstanceDB()", "REGISTER: initInstanceDB() took ");
  ASSERT_FALSE(got.empty()) << r.out;
  got.back() = got.back().substr(0, std::string("REGISTER: initInstanceDB() took ").size());
  EXPECT_EQ(got, expected) << r.out;
}

TEST(InstanceDB, OneofInGoalIsFatal) {
  KovrinRun r = run_kovrin({fixture("model/basic-d.pddl"), fixture("model/goal-oneof-p.pddl")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has_line(r.err, "FATAL ERROR: Oneof does not accepted in goal")) << r.err;
  EXPECT_EQ(r.out.find("FATAL ERROR"), std::string::npos);
  EXPECT_EQ(r.files.count("new-d.pddl"), 0u);
  EXPECT_EQ(r.files.count("new-p.pddl"), 0u);
}

}  // namespace

namespace {

struct BenchmarkCase {
  const char* domain;
  const char* problem;
  bool conformant;
};

void PrintTo(const BenchmarkCase& c, std::ostream* os) { *os << c.problem; }

class BenchmarkDatabase : public testing::TestWithParam<BenchmarkCase> {};

// Real problems with one-of groups, disjunctions, unknown statements,
// conditional effects and observations get through both database phases.
TEST_P(BenchmarkDatabase, IsBuiltAndCompleted) {
  SKIP_WITHOUT_BENCHMARKS();
  const BenchmarkCase& c = GetParam();
  KovrinRun r = run_kovrin({benchmark(c.domain), benchmark(c.problem)});
  EXPECT_LT(r.status, 128) << "crashed: " << r.err;
  if (c.conformant) {
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const std::string out = r.out;
  EXPECT_NE(out.find("\nREGISTER: initInstanceDB() took "), std::string::npos) << out;
  EXPECT_NE(out.find("\nREGISTER: finishInstanceDB(void) took "), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    InstanceDB, BenchmarkDatabase,
    testing::Values(
        BenchmarkCase{"conformant-cff/block/domain.pddl", "conformant-cff/block/p2-6-0.pddl", true},
        BenchmarkCase{"conformant-pb/1-dispose-disappear/d2-1.pddl", "conformant-pb/1-dispose-disappear/p2-1.pddl",
                      true},
        BenchmarkCase{"conformant-pond/bt/domain.adapted.pddl", "conformant-pond/bt/p005.adapted.pddl", true},
        BenchmarkCase{"contingent-cff/blocks-sense/domain.pddl", "contingent-cff/blocks-sense/BW-rand-3.pddl", false},
        BenchmarkCase{"contingent-pb/blocks/domain.adapted.pddl", "contingent-pb/blocks/p3.pddl", false}));

}  // namespace
