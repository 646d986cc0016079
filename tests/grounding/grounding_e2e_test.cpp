// Grounding end to end: the counts printed after the reachability fixpoint,
// the passes, the traces, and the runs grounding refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

// The lines after `first` up to and including `last`.
std::vector<std::string> section(const std::string& out, const std::string& first, const std::string& last) {
  std::vector<std::string> lines = lines_of(out), got;
  auto b = std::find(lines.begin(), lines.end(), first);
  if (b == lines.end()) return got;
  for (auto it = b; it != lines.end(); ++it) {
    got.push_back(*it);
    if (*it == last) break;
  }
  return got;
}

struct CountCase {
  const char* what;
  const char* domain;
  const char* problem;
  int atoms;
  int reachable;
  int operators;
  int schema_lines;  // schemas times passes
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }

class GroundingCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(GroundingCounts, GeneralLines) {
  const CountCase& c = GetParam();
  KovrinRun run = run_kovrin({fixture(std::string("grounding/") + c.domain), fixture(std::string("grounding/") + c.problem)});
  SCOPED_TRACE(c.what);
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of atoms = " + std::to_string(c.atoms))) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = " + std::to_string(c.reachable))) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = " + std::to_string(c.operators))) << run.out;
  EXPECT_EQ(count_prefix(run.out, "schema "), c.schema_lines);
  EXPECT_EQ(run.err.find("Non-static negative preconditions"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GroundingCounts,
    ::testing::Values(
        // (move a b) and (move b a); two passes, the second adds nothing.
        CountCase{"typed, only :typing: distinct bindings", "move-typing-d.pddl", "move-p.pddl", 4, 4, 2, 2},
        CountCase{"typed with :equality: all four bindings", "move-equality-d.pddl", "move-p.pddl", 4, 4, 4, 2},
        CountCase{"(not (= ?from ?to)) prunes equal bindings", "move-neq-d.pddl", "move-p.pddl", 4, 4, 2, 2},
        // 3 at-atoms and 9 link-atoms; (go n1 n2), then (go n2 n3) in the same pass.
        CountCase{"untyped parameters and a pruned link", "chain-d.pddl", "chain-p.pddl", 12, 5, 2, 2},
        // needs-q waits for the pass after needs-p; needs-s never applies.
        CountCase{"schema enabled in the second pass", "passes-d.pddl", "passes-p.pddl", 4, 3, 2, 9},
        // needs-not-p is pruned for good, needs-not-r holds because r is unreachable.
        CountCase{"negated preconditions on atoms nothing changes", "neg-static-d.pddl", "neg-p.pddl", 4, 2, 2, 6},
        // Atoms of an untyped predicate over typed objects are entered while grounding.
        CountCase{"atoms entered by grounding", "holding-d.pddl", "holding-p.pddl", 3, 3, 2, 2},
        // The conditions c and (not d) make c and d reachable.
        CountCase{"conditional effects", "cond-d.pddl", "cond-p.pddl", 5, 5, 2, 4},
        CountCase{"one-of atoms are reachable", "static-d.pddl", "static-p.pddl", 4, 4, 1, 2},
        // at p2 and p3 come from the moves of the first pass, in it; the
        // candidates of ?j with no adj atom are never tried again.
        CountCase{"static atom at the last parameter", "push-d.pddl", "push-p.pddl", 15, 8, 4, 4}));

// Grounding (a o1 o1) makes its condition (c o1) reachable, so (a o1 o2) and
// (a o1 o3) are not grounded although (c o1) was unreachable when ?x was
// bound: three operators, not nine. (c o1) is only a condition, never
// changed, so grounding goes on; the instance database then stops at its
// final check.
TEST(Grounding, NegatedPreconditionIsTestedAgainAtEveryParameter) {
  KovrinRun run = run_kovrin({fixture("grounding/recheck-d.pddl"), fixture("grounding/recheck-p.pddl")});
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of atoms = 5")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = 5")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = 3")) << run.out;
  EXPECT_EQ(count_prefix(run.out, "schema "), 2);
  EXPECT_EQ(run.err,
            "FATAL ERROR: Non-static negative preconditions not supported. Final check\n"
            "Option -npre translates them: each one is then required as known false\n");
  EXPECT_EQ(run.status, 1);
}

TEST(Grounding, PassLinesAndOrder) {
  KovrinRun run = run_kovrin({fixture("grounding/passes-d.pddl"), fixture("grounding/passes-p.pddl")});
  std::vector<std::string> lines = lines_of(run.out);
  std::vector<std::string> schemaLines;
  for (const std::string& l : lines)
    if (l.rfind("schema ", 0) == 0) schemaLines.push_back(l);
  std::vector<std::string> expected;
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < 3; ++i) expected.push_back("schema " + std::to_string(i) + " de 3");
  EXPECT_EQ(schemaLines, expected);
  // The phase lines enclose the passes; the counts follow the inner phase.
  auto pos = [&](const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1L;
  };
  EXPECT_LT(pos("REGISTER (entering): initialize()"), pos("REGISTER (entering): computeReachableAtoms()"));
  EXPECT_LT(pos("REGISTER (entering): computeReachableAtoms()"), pos("schema 0 de 3"));
  EXPECT_LT(pos("schema 0 de 3"), pos("REGISTER: computeReachableAtoms() took "));
  EXPECT_LT(pos("REGISTER: computeReachableAtoms() took "), pos("GENERAL: number of atoms = "));
  EXPECT_LT(pos("GENERAL: number of atoms = "), pos("GENERAL: number of reachable atoms = "));
  EXPECT_LT(pos("GENERAL: number of reachable atoms = "), pos("GENERAL: number of grounded operators = "));
  EXPECT_LT(pos("GENERAL: number of grounded operators = "), pos("REGISTER: initialize() took "));
}

TEST(Grounding, PreGenerationOrderAndNewAtomTrace) {
  KovrinRun run = run_kovrin({"-v", "20", fixture("grounding/move-typing-d.pddl"), fixture("grounding/move-p.pddl")});
  std::vector<std::string> got;
  for (const std::string& l : lines_of(run.out))
    if (l.rfind("new atom = ", 0) == 0) got.push_back(l);
  // Instances come out in the reverse of the enumeration order.
  std::vector<std::string> expected = {"new atom = (AT B), idx = 1", "new atom = (AT A), idx = 2",
                                       "new atom = (VISITED B), idx = 3", "new atom = (VISITED A), idx = 4"};
  EXPECT_EQ(got, expected) << run.out;
}

TEST(Grounding, ReachableAtomsAndStaticPositiveTrace) {
  KovrinRun run = run_kovrin({"-v", "10", fixture("grounding/passes-d.pddl"), fixture("grounding/passes-p.pddl")});
  // p is never changed and true initially; q and r are added.
  EXPECT_TRUE(has_line(run.out, "Static positive atoms: 1: 1 ")) << run.out;
  std::vector<std::string> expected = {"reachable-atoms: begin", "atom 1 = (P)", "atom 2 = (Q)", "atom 3 = (R)",
                                       "reachable-atoms: end"};
  EXPECT_EQ(section(run.out, "reachable-atoms: begin", "reachable-atoms: end"), expected);
}

TEST(Grounding, OneofAtomsAreNotStaticPositive) {
  KovrinRun run = run_kovrin({"-v", "10", fixture("grounding/static-d.pddl"), fixture("grounding/static-p.pddl")});
  // a is static and stated; b and d are static but only inside the one-of.
  EXPECT_TRUE(has_line(run.out, "Static positive atoms: 1: 1 ")) << run.out;
}

TEST(Grounding, GroundedTrace) {
  KovrinRun run = run_kovrin({"-v", "25", fixture("grounding/move-typing-d.pddl"), fixture("grounding/move-p.pddl")});
  std::vector<std::string> got;
  for (const std::string& l : lines_of(run.out))
    if (l.rfind("Grounded: ", 0) == 0) got.push_back(l);
  std::vector<std::string> expected = {"Grounded: (MOVE A B)", "Grounded: (MOVE B A)"};
  EXPECT_EQ(got, expected) << run.out;
  EXPECT_TRUE(has_line(run.out, "depth = 0 ip = 0 *ip= 1")) << run.out;
}

// A later pass tries again only the bindings an atom made reachable may let
// through, yet everything comes out as from whole passes: (lit d) is added
// by (pass c d) before the enumeration reaches ?x = d, so (pass d a) is
// grounded in the same pass; (lit b) comes after ?x = b was tried, so
// (pass b a) waits for the second pass, which adds nothing new. LIT and
// WIRE take untyped arguments, the objects are typed: no atom is
// pre-generated, each gets its number when first looked up.
TEST(Grounding, LaterPassesTryOnlyWhatMayHaveChanged) {
  KovrinRun run = run_kovrin({"-v", "20", fixture("grounding/relay-d.pddl"), fixture("grounding/relay-p.pddl")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> got;
  for (const std::string& l : lines_of(run.out))
    if (l.rfind("new atom = ", 0) == 0) got.push_back(l.substr(11));
  // The initial situation (its list is kept newest first); then pass 1: (lit a) and
  // (lit b) pruned at ?x; under ?x = c the wire of ?y = a, then the effect
  // atom of ?y = d; under ?x = d the wires to b and c. Pass 2: the wires
  // from a, then those from b other than to a.
  std::vector<std::string> expected = {
      "(WIRE B A), idx = 1",  "(WIRE D A), idx = 2",  "(WIRE C D), idx = 3",  "(WIRE C B), idx = 4",
      "(LIT C), idx = 5",     "(LIT A), idx = 6",     "(LIT B), idx = 7",     "(WIRE C A), idx = 8",
      "(LIT D), idx = 9",     "(WIRE D B), idx = 10", "(WIRE D C), idx = 11", "(WIRE A B), idx = 12",
      "(WIRE A C), idx = 13", "(WIRE A D), idx = 14", "(WIRE B C), idx = 15", "(WIRE B D), idx = 16"};
  EXPECT_EQ(got, expected) << run.out;
  EXPECT_EQ(count_prefix(run.out, "schema "), 2);
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = 8")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = 4")) << run.out;
  // Operators in the order found.
  const std::string& d = run.files["new-d.pddl"];
  size_t cb = d.find("PASS_C_B"), cd = d.find("PASS_C_D"), da = d.find("PASS_D_A"), ba = d.find("PASS_B_A");
  ASSERT_NE(ba, std::string::npos) << d;
  EXPECT_LT(cb, cd);
  EXPECT_LT(cd, da);
  EXPECT_LT(da, ba);
}

// Bindings of (reach ?a .. ?m), 13 parameters over 20 nodes, cannot be
// ordered by one 64-bit number, so those left waiting keep their path.
// The wires form one path n1 -> .. -> n20: every node gets lit, 19 passes
// and the 8 reaches from n1 .. n8 are grounded, and far holds for n13 ..
// n20; reachable are 19 wires, 20 lit and 8 far atoms. The operators come
// in the same order as from the traced run, which enumerates everything
// in every pass.
TEST(Grounding, WaitingBindingsTooWideForOneOrderNumber) {
  const std::string d = fixture("grounding/wide-d.pddl"), p = fixture("grounding/wide-p.pddl");
  KovrinRun run = run_kovrin({d, p});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = 47")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = 27")) << run.out;
  auto actions = [](const std::string& domain) {
    std::vector<std::string> names;
    for (size_t at = domain.find("(:action "); at != std::string::npos; at = domain.find("(:action ", at + 1))
      names.push_back(domain.substr(at + 9, domain.find_first_of(" \n", at + 9) - at - 9));
    return names;
  };
  std::vector<std::string> got = actions(run.files["new-d.pddl"]);
  ASSERT_EQ(got.size(), 27u) << run.files["new-d.pddl"];
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& a) { return a.rfind("REACH_", 0) == 0; }), 8);
  EXPECT_NE(std::find(got.begin(), got.end(), "REACH_N8_N9_N10_N11_N12_N13_N14_N15_N16_N17_N18_N19_N20"), got.end());
  KovrinRun traced = run_kovrin({"-v", "25", d, p});
  ASSERT_EQ(traced.status, 0) << traced.err;
  EXPECT_EQ(got, actions(traced.files["new-d.pddl"]));
}

struct FailCase {
  const char* what;
  const char* domain;
  const char* problem;
  int status;
  const char* err;  // expected on standard error, or null
  const char* out;  // a line expected on standard output, or null
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class GroundingRefuses : public ::testing::TestWithParam<FailCase> {};

TEST_P(GroundingRefuses, StopsTheRun) {
  const FailCase& c = GetParam();
  SCOPED_TRACE(c.what);
  KovrinRun run = run_kovrin({fixture(std::string("grounding/") + c.domain), fixture(std::string("grounding/") + c.problem)});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  if (c.err) {
    EXPECT_EQ(run.err, c.err);
  }
  if (c.out) {
    EXPECT_TRUE(has_line(run.out, c.out)) << run.out;
  }
  EXPECT_EQ(count_prefix(run.out, "GENERAL: number of"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GroundingRefuses,
    ::testing::Values(
        FailCase{"negated atom recorded while unreachable, added later", "neg-added-d.pddl", "neg-p.pddl", 1,
                 "FATAL ERROR: Non-static negative preconditions not supported\n"
                 "Option -npre translates them: each one is then required as known false\n",
                 nullptr},
        FailCase{"negated atom true initially and deleted by an operator", "neg-deleted-d.pddl", "neg-p.pddl", 1,
                 "FATAL ERROR: Non-static negative preconditions not supported\n"
                 "Option -npre translates them: each one is then required as known false\n",
                 nullptr},
        FailCase{"negated atom added earlier in the same pass", "neg-added-later-d.pddl", "neg-p.pddl", 1,
                 "FATAL ERROR: Non-static negative preconditions not supported\n"
                 "Option -npre translates them: each one is then required as known false\n",
                 nullptr},
        FailCase{"assignment effect", "assign-d.pddl", "neg-p.pddl", 1, nullptr,
                 "ERROR: assignment effects (:set) are not supported (schema SETS-Q)"}));

TEST(Grounding, TooManyParameters) {
  std::string params;
  for (int i = 1; i <= 19; ++i) params += " ?x" + std::to_string(i);
  std::string domain = temp_file("(define (domain wide) (:predicates (p))\n"
                                 "  (:action wide :parameters (" + params + ") :precondition (p) :effect (not (p))))\n");
  std::string problem = temp_file("(define (problem w) (:domain wide) (:objects o) (:init (p)) (:goal (p)))\n");
  KovrinRun run = run_kovrin({domain, problem});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has_line(run.out, "ERROR: schema WIDE has more than 18 parameters")) << run.out;
}

TEST(Grounding, EighteenParametersAreFine) {
  std::string params;
  for (int i = 1; i <= 18; ++i) params += " ?x" + std::to_string(i);
  std::string domain = temp_file("(define (domain wide) (:requirements :strips) (:predicates (p))\n"
                                 "  (:action wide :parameters (" + params + ") :precondition (p) :effect (not (p))))\n");
  std::string problem = temp_file("(define (problem w) (:domain wide) (:objects o) (:init (p)) (:goal (p)))\n");
  KovrinRun run = run_kovrin({domain, problem});
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = 1")) << run.out;
}

// A predicate declared with more than 18 parameters is refused before its
// instances are enumerated (3 objects over 19 parameters would be 3^19 atoms).
TEST(Grounding, PredicateWithTooManyArguments) {
  std::string params, objects;
  for (int i = 1; i <= 19; ++i) params += " ?x" + std::to_string(i);
  std::string domain = temp_file("(define (domain wide) (:predicates (p) (big" + params + "))\n"
                                 "  (:action a :effect (p)))\n");
  std::string problem = temp_file("(define (problem w) (:domain wide) (:objects o1 o2 o3) (:init (p)) (:goal (p)))\n");
  KovrinRun run = run_kovrin({domain, problem}, 20);
  EXPECT_EQ(run.status, 1) << run.out;
  // The first instance of the declaration binds every parameter to the last object.
  std::string atom = "(BIG";
  for (int i = 1; i <= 19; ++i) atom += " O3";
  atom += ")";
  EXPECT_TRUE(has_line(run.out, "ERROR: atom " + atom + " has more than 18 arguments")) << run.out;
  EXPECT_EQ(count_prefix(run.out, "GENERAL: number of"), 0);
}

TEST(Grounding, TooManySchemas) {
  std::string domain = "(define (domain many) (:predicates (p))\n";
  for (int i = 0; i < 65536; ++i) domain += "(:action a" + std::to_string(i) + " :effect (p))\n";
  domain += ")\n";
  std::string problem = temp_file("(define (problem m) (:domain many) (:init (p)) (:goal (p)))\n");
  KovrinRun run = run_kovrin({temp_file(domain), problem});
  EXPECT_EQ(run.status, 20);
  EXPECT_TRUE(has_line(run.out, "ERROR: maximum operator schemata reached. Recompile")) << run.err;
  EXPECT_TRUE(has_line(run.out, "ERROR: fatal error."));
}

}  // namespace

namespace {

const char* kWideDomain = R"((define (domain wide)
  (:requirements :strips :typing)
  (:types a b)
  (:predicates (link ?x - a ?y - b ?z - a) (at ?x - a) (done))
  (:action go :parameters (?x ?y - a)
    :precondition (at ?x) :effect (and (at ?y) (not (at ?x))))
  (:action fin :parameters (?x - a ?y - b ?z - a)
    :precondition (and (at ?x) (link ?x ?y ?z)) :effect (done))))";

}  // namespace

TEST(Grounding, PreGeneratedNumbersOfAtomsNeverEntered) {
  std::string problem = R"((define (problem wide-1) (:domain wide)
  (:objects a1 a2 a3 - a b1 b2 - b)
  (:init (link a2 b1 a3) (oneof (at a1) (at a2)))
  (:goal (done))))";
  KovrinRun run = run_kovrin({"-v", "10", temp_file(kWideDomain), temp_file(problem)});
  ASSERT_EQ(run.status, 0) << run.err;
  // Predicates in table order: AT (3 atoms, from A3 down), DONE, then LINK
  // with 3 * 2 * 3 atoms from 5 on. (LINK A2 B1 A3) has the digits 1, 1, 0
  // (positions from the end of the lists A1 A2 A3 and B1 B2), so its number
  // is 5 + 1 * 6 + 1 * 3 + 0 = 14.
  std::vector<std::string> expected = {"reachable-atoms: begin", "atom 1 = (AT A3)", "atom 2 = (AT A2)",
                                       "atom 3 = (AT A1)",       "atom 4 = (DONE)",  "atom 14 = (LINK A2 B1 A3)",
                                       "reachable-atoms: end"};
  EXPECT_EQ(section(run.out, "reachable-atoms: begin", "reachable-atoms: end"), expected);
  EXPECT_TRUE(has_line(run.out, "Static positive atoms: 1: 14 ")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of atoms = 22")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = 5")) << run.out;
}

TEST(Grounding, WideUnusedPredicateOverManyObjects) {
  // 300^3 declared atoms, of which only the AT atoms and DONE are ever used:
  // the run must take time in the size of its output.
  std::string objects, init;
  for (int i = 0; i < 300; ++i) objects += " o" + std::to_string(i);
  std::string domain = R"((define (domain wide) (:requirements :strips)
  (:predicates (link ?x ?y ?z) (at ?x) (done))
  (:action go :parameters (?x ?y) :precondition (at ?x) :effect (and (at ?y) (not (at ?x))))
  (:action fin :parameters (?x) :precondition (at ?x) :effect (done))))";
  std::string problem = "(define (problem wide-300) (:domain wide) (:objects" + objects +
                        ") (:init (oneof (at o0) (at o1))) (:goal (done)))";
  KovrinRun run = run_kovrin({temp_file(domain), temp_file(problem)}, 30);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of atoms = 27000301")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = 301")) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = 90300")) << run.out;
}
