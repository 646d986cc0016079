// Whole runs of the tag translation on small hand-made problems: the
// disjunctions it accepts, the width, the tag tables of the three regimes,
// the tagged rules and merges it writes, the cleaning and the initial atoms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

// The block of lines that follows the first line equal to `anchor`, up to
// (not including) the first line equal to `end`.
std::vector<std::string> block(const std::string& text, const std::string& anchor, const std::string& end) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& l : lines_of(text)) {
    if (inside && l == end) break;
    if (inside) out.push_back(l);
    if (l == anchor) inside = true;
  }
  return out;
}

KovrinRun run_fixture(const std::string& name, std::vector<std::string> options) {
  options.push_back(fixture("tags/" + name + "-domain.pddl"));
  options.push_back(fixture("tags/" + name + "-problem.pddl"));
  return run_kovrin(options);
}

// Atoms: FALSE 1, FOO 2, A1 3, A2 4, B1 5, B2 6, G 7, H 8. Both groups bear
// on g; the disjunction {h, -h} does not (h is relevant to -g only).
TEST(TagTranslation, TwoGroupsAcceptedRejectedAndWidthTwo) {
  KovrinRun r = run_fixture("two-groups", {"-t0", "-sn", "-v", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.out, "Accepted disjunction 3, 4, "));
  EXPECT_TRUE(has_line(r.out, "Accepted disjunction 5, 6, "));
  EXPECT_TRUE(has_line(r.out, "Rejected disjunction -8, 8, "));
  EXPECT_TRUE(has_line(r.out, "Width 2 for goal literal G"));
  EXPECT_TRUE(has_line(r.out, "STAT Max-width: 2"));
  EXPECT_EQ(block(r.out, "Final disjunctions: 1", "==== End of Final disjunctions: "),
            (std::vector<std::string>{"3, 4, ", "5, 6, "}));
  EXPECT_TRUE(has_line(r.out, "All tags: A1(3) A2(4) B1(5) B2(6) "));
  // Relevance regime: single-literal tags only; g under every group member.
  EXPECT_EQ(block(r.out, "tags calculated: ", "========================="),
            (std::vector<std::string>{"A1 -> [( A1,  );  ]   ", "A2 -> [( A2,  );  ]   ",
                                      "B1 -> [( B1,  );  ]   ", "B2 -> [( B2,  );  ]   ",
                                      "G -> [( A1,  ); ( A2,  ); ( B1,  ); ( B2,  );  ]   ", ""}));
}

TEST(TagTranslation, TwoGroupsMergesAndRules) {
  KovrinRun r = run_fixture("two-groups", {"-t0", "-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // One merge per group over the tags of g; both members are tags of g.
  for (const char* line : {"Trying to merge: G(7)/(A1(3), ) with var = 3",
                           "Trying to make merge with (0) = (A1(3), A2(4), )", "accepting 3 tagged ",
                           "accepting 4 tagged ", "Merging with (0) = (3,4,)",
                           "Trying to merge: G(7)/(A2(4), ) with var = 4", "Merging with (1) = (5,6,)",
                           "\n\nHaciendo merge..." + 2})
    EXPECT_TRUE(has_line(r.out, line)) << line;
  const std::string& d = r.files["new-d.pddl"];
  EXPECT_NE(d.find("  (:action merge_G___1\n    :effect \n      ; merge l//xi\n"
                   "      (when  (and (k_G___A1) (k_G___A2) )\n        (k_G) )\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("(:action merge_G___2"), std::string::npos);
  EXPECT_EQ(d.find("merge_G___3"), std::string::npos);
  // The support of g under a1 in FA1: K a1/{a1} -> K g/{a1}.
  EXPECT_NE(d.find("      ; K Ci//tagi -> KL//tag, tagi maximal\n      (when (k_A1___A1) \n        (k_G___A1) )\n"),
            std::string::npos);
  // a2 is not relevant to a1, so the support of g under a2 in FA1 tests the
  // plain K a1 and joins the basic support rule of the same condition.
  EXPECT_NE(d.find("      (when (k_A1) \n         (and (not (kn_G)) (k_G) (k_G___A2) (k_G___B1) (k_G___B2) ))\n"),
            std::string::npos);
  // RESET may make g false when h holds: nothing about g stays known under
  // any tag of g, though neither -g nor h has tags.
  EXPECT_NE(d.find("      (when (not (kn_H)) \n         (and (not (k_G___B2)) (not (k_G___B1)) (not (k_G___A2)) "
                   "(not (k_G___A1)) (not (k_G)) ))\n"),
            std::string::npos)
      << d;
}

// Mentioned tagged atoms that no goal or precondition needs go, and so do
// the rules that test them.
TEST(TagTranslation, CleaningRemovesUnneededTaggedAtoms) {
  KovrinRun r = run_fixture("two-groups", {"-t0", "-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.out, "Number of Atoms to del: 8"));
  EXPECT_TRUE(has_line(r.out, "fixpoint 1"));
  EXPECT_TRUE(has_line(r.out, "STAT KP-deleted-NAtoms: 8"));
  const std::string& d = r.files["new-d.pddl"];
  EXPECT_EQ(d.find("    (kn_G___A1)\n"), std::string::npos);
  EXPECT_NE(d.find("    (k_G___A1)\n"), std::string::npos);
  EXPECT_NE(d.find("      ;(when (not (kn_A1___A2)) \n        ; <EFF EMPTY>)\n"), std::string::npos) << d;

  KovrinRun kept = run_fixture("two-groups", {"-t0", "-sn", "-nca"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out.find("fixpoint "), std::string::npos);
  EXPECT_EQ(kept.out.find("Number of Atoms to del"), std::string::npos);
  EXPECT_TRUE(has_line(kept.out, "STAT KP-deleted-NAtoms: 0"));
  EXPECT_NE(kept.files["new-d.pddl"].find("    (kn_G___A1)\n"), std::string::npos);
  EXPECT_NE(kept.files["new-p.pddl"].find(";Init Xi//Xi for t0c"), std::string::npos);
}

// The needed literals start as K g, K p (check), K -p and K -e (use). CAUSE
// has the rules K p -> -K -e, K e and -K -p -> -K -e; both fire on K -e, and
// only the second adds anything: -K -p, the opposite sign of K -p, already
// needed. That is an addition, so a second pass follows, which adds nothing.
TEST(TagTranslation, CleaningCountsEachSignOfAnAtom) {
  KovrinRun r = run_fixture("opposite-sign", {"-t0", "-npre"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> passes;
  for (const std::string& l : lines_of(r.out))
    if (l.rfind("fixpoint ", 0) == 0) passes.push_back(l);
  EXPECT_EQ(passes, (std::vector<std::string>{"fixpoint 0", "fixpoint 1"}));
  EXPECT_TRUE(has_line(r.out, "Number of Atoms to del: 0"));
}

// Initially: K t/{t} for every tag literal, and K k1/{a1} since the initial
// clause (or (not a1) k1) makes k1 follow from a1.
TEST(TagTranslation, InitialTaggedAtoms) {
  KovrinRun r = run_fixture("one-group", {"-t0", "-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.files["new-p.pddl"].find("    ;Init Xi//Xi for t0c\n    (kn_FALSE)\n    (k_FOO)\n    (kn_G)\n"
                                       "    (k_A1___A1)\n    (k_A2___A2)\n    (k_K1___A1)\n    )\n"),
            std::string::npos)
      << r.files["new-p.pddl"];
}

TEST(TagTranslation, WidthCheck) {
  struct Case {
    const char* fixture;
    int status;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"width-one", 0, {"Max-width 1"}},
      // No clause of one group hits the clauses of the other.
      {"two-groups", 0, {"Rejected lit 7 with width 1000", "Max-width 1000"}},
      {"not-prime", 1, {"ERROR: Initial situation not in Prime Implicate form. Offending:", "-3, 5, ", "3, 4, "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    KovrinRun r = run_fixture(c.fixture, {"-t0", "-cw"});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line(r.out, line)) << line;
    EXPECT_TRUE(r.files.empty());
    EXPECT_EQ(r.out.find("REGISTER: main()"), std::string::npos);
  }
}

// p is observed and unknown: the clause {p, -p} bears on the precondition p
// through its observation, so the width check runs on a sensing problem
// too; the no-relevance regime refuses one.
TEST(TagTranslation, SensingProblemWidthAndNoRelevance) {
  const std::string d = fixture("driver/observe-d.pddl"), p = fixture("driver/observe-p.pddl");
  KovrinRun width = run_kovrin({"-t0", "-cw", d, p});
  EXPECT_EQ(width.status, 0) << width.err;
  EXPECT_TRUE(has_line(width.out, "Max-width 1")) << width.out;
  KovrinRun nr = run_kovrin({"-t0", "-nr", d, p});
  EXPECT_EQ(nr.status, 1);
  EXPECT_TRUE(has_line(nr.out, "Don't use -nr option"));
  EXPECT_TRUE(nr.files.empty());
}

// Without relevance every literal of an initial disjunction tags itself and
// tags travel through conditional effects, combined over conditions.
TEST(TagTranslation, NoRelevanceRegimePropagatesCombinations) {
  KovrinRun r = run_fixture("combined", {"-t0", "-nr", "-cw", "-v", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.out, "Q -> [( P,  ); ( P, R,  ); ( R,  );  ]   ")) << r.out;
  EXPECT_EQ(r.out.find("Accepted disjunction"), std::string::npos);
  EXPECT_EQ(r.out.find("Max-width"), std::string::npos);

  KovrinRun single = run_fixture("combined", {"-t0", "-nr", "-maxt", "1", "-cw", "-v", "5"});
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(has_line(single.out, "Q -> [( P,  ); ( R,  );  ]   ")) << single.out;
}

TEST(TagTranslation, LongTagOnAConditionalEffectStops) {
  KovrinRun r = run_fixture("combined", {"-t0", "-nr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("more than one literal"), std::string::npos) << r.err;
  EXPECT_TRUE(r.files.empty());
}

TEST(TagTranslation, OptionFIsRefused) {
  KovrinRun r = run_fixture("combined", {"-t0", "-f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("-f"), std::string::npos) << r.err;
  EXPECT_TRUE(r.files.empty());
}

// Models of (oneof a b): {a, -b} and {-a, b}, as literal sets {-4, 3} and
// {-3, 4} (A 3, B 4). c is false initially, hence possibly true in both
// models: c gets both, -c none.
TEST(TagTranslation, InitialStateRegimeTagsByModels) {
  KovrinRun r = run_fixture("two-models", {"-t0", "-s0", "-cw", "-v", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(block(r.out, "tags calculated: ", "========================="),
            (std::vector<std::string>{"-B -> [( -B, A,  );  ]   ", "-A -> [( -A, B,  );  ]   ",
                                      "A -> [( -B, A,  );  ]   ", "B -> [( -A, B,  );  ]   ",
                                      "C -> [( -B, A,  ); ( -A, B,  );  ]   ", ""}))
      << r.out;
  EXPECT_TRUE(r.files.empty());
}

// Atoms A 3, B 4, C 5, D 6, G 7; models in set order {-6, -5, -4, 3} (a),
// then b, c, d. Tags of four literals are named by number, first named
// first: g gets all four, through the effect of make-g, in model order.
TEST(TagTranslation, LongTagsAreNumbered) {
  KovrinRun r = run_fixture("four-models", {"-t0", "-s0", "-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"21 = k_G__tag_1", "22 = k_G__tag_2", "23 = k_G__tag_3", "24 = k_G__tag_4",
                           "Trying to merge: G(7)/(D(-6), C(-5), B(-4), A(3), ) with var = 21",
                           "Merging with (0) = (21,22,23,24,)"})
    EXPECT_TRUE(has_line(r.out, line)) << line;
  const std::string& d = r.files["new-d.pddl"];
  EXPECT_EQ(d.substr(0, d.find("  (:predicates")),
            "(define (domain FOUR-MODELS)\n  ;;;; Meaning of tag_*\n  ; tag_1 =   -D  -C  -B  A\n"
            "  ; tag_2 =   -D  -C  -A  B\n  ; tag_3 =   -D  -B  -A  C\n  ; tag_4 =   -C  -B  -A  D\n\n");
  EXPECT_NE(d.find("(when  (and (k_G__tag_1) (k_G__tag_2) (k_G__tag_3) (k_G__tag_4) )\n        (k_G) )"),
            std::string::npos);
}

TEST(TagTranslation, MissingEnumeratorWarnsAndContinues) {
  const char* old = std::getenv("TRANSLATOR_HOME");
  const std::string saved = old ? old : "";
  setenv("TRANSLATOR_HOME", "/nonexistent-kovrin-dir", 1);
  KovrinRun r = run_fixture("two-models", {"-t0", "-s0", "-cw", "-v", "5"});
  if (old)
    setenv("TRANSLATOR_HOME", saved.c_str(), 1);
  else
    unsetenv("TRANSLATOR_HOME");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("/nonexistent-kovrin-dir/relsat"), std::string::npos) << r.err;
  EXPECT_EQ(block(r.out, "tags calculated: ", "========================="), (std::vector<std::string>{""}));
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
