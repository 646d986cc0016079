// Preconditions, conditions and goals with quantifiers, disjunctions,
// implications and negated connectives: their normal forms as the front end
// keeps them, worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/operator_instances.h"
#include "pddl/frontend_support.h"
#include "pddl/normal_form.h"

using namespace frontend_test;

namespace {

const char* kHead =
    "(:requirements :strips :disjunctive-preconditions :existential-preconditions"
    " :universal-preconditions :quantified-preconditions)"
    " (:types t - object) (:predicates (a) (b) (c) (p ?x) (q ?x))";

// Parses the domain with `action` and a problem over the untyped objects o1
// o2, then runs what the driver runs after both files.
std::string parse_with(const std::string& action, const std::string& goal = "(a)") {
  resetFrontEnd();
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse_text(domain_text(action, kHead), false), 0);
  EXPECT_EQ(parse_text("(define (problem pr) (:objects o1 o2) (:init (a)) (:goal " + goal + "))", false), 0);
  rescue_later();
  expandSchemaEffects();
  return testing::internal::GetCapturedStdout();
}

// The precondition of schema A: its disjuncts separated by " | ", or
// "plain " and the conjunction the walkers read.
std::string precondition() {
  schema_t* s = find_schema("A");
  if (!s->prec_dnf) return "plain " + show(s->prec);
  std::string out;
  for (const formula_t* d : s->prec_disjuncts) out += (out.empty() ? "" : " | ") + show(d);
  return out;
}

TEST(NormalForm, PreconditionsBecomeTheirDisjunctiveNormalForm) {
  struct Case {
    const char* prec;
    const char* expected;
  } cases[] = {
      {"(and (a) (or (b) (c)))", "and[A(), B()] | and[A(), C()]"},
      {"(or (a) (and (b) (c)))", "and[A()] | and[B(), C()]"},
      {"(and (or (a) (b)) (or (c) (p o1)))",
       "and[A(), C()] | and[A(), P(O1)] | and[B(), C()] | and[B(), P(O1)]"},
      // (imply x y) is (or (not x) y).
      {"(imply (a) (b))", "and[-A()] | and[B()]"},
      {"(or (a) (not (imply (b) (c))))", "and[A()] | and[B(), -C()]"},
      // Negations reach the atoms.
      {"(not (and (a) (b)))", "and[-A()] | and[-B()]"},
      {"(not (or (a) (b)))", "plain and[-A(), -B()]"},
      // Quantifiers range over the admissible objects, in table order.
      {"(exists (?x) (p ?x))", "and[P(O1)] | and[P(O2)]"},
      {"(exists (?x) (and (p ?x) (not (q ?x))))", "and[P(O1), -Q(O1)] | and[P(O2), -Q(O2)]"},
      {"(not (exists (?x) (p ?x)))", "plain and[-P(O1), -P(O2)]"},
      {"(forall (?x) (p ?x))", "plain and[P(O2), P(O1)]"},
      // No object of type t: the disjunction is empty and never holds.
      {"(exists (?x - t) (p ?x))", ""},
      // A conjunction of literals is kept exactly as it was read.
      {"(and (a) (not (b)))", "plain and[-B(), A()]"},
  };
  for (const Case& c : cases) {
    parse_with(std::string("(:action A :precondition ") + c.prec + " :effect (c))");
    EXPECT_EQ(precondition(), c.expected) << c.prec;
  }
}

TEST(NormalForm, ConditionsSplitIntoOneConditionalEffectPerDisjunct) {
  struct Case {
    const char* effect;
    const char* expected;
  } cases[] = {
      {"(when (and (a) (or (b) (c))) (q o1))", "[[when{and[A(), B()] => [Q(O1)]}, when{and[A(), C()] => [Q(O1)]}]]"},
      {"(and (c) (when (exists (?x) (and (p ?x) (a))) (b)))",
       "[[when{and[P(O1), A()] => [B()]}, when{and[P(O2), A()] => [B()]}, C()]]"},
      {"(when (not (or (a) (b))) (c))", "[[when{and[-A(), -B()] => [C()]}]]"},
      {"(when (and (a) (b)) (c))", "[[when{and[B(), A()] => [C()]}]]"},
  };
  for (const Case& c : cases) {
    parse_with(std::string("(:action A :effect ") + c.effect + ")");
    EXPECT_EQ(show(find_schema("A")->effect), c.expected) << c.effect;
  }
}

TEST(NormalForm, GoalsWithNestedConnectivesBecomeClauses) {
  struct Case {
    const char* goal;
    const char* expected;
  } cases[] = {
      {"(or (and (a) (b)) (c))", "and[or[A(), C()], or[B(), C()]]"},
      {"(forall (?x) (p ?x))", "and[P(O1), P(O2)]"},
      {"(exists (?x) (p ?x))", "and[or[P(O1), P(O2)]]"},
      {"(imply (and (a) (b)) (c))", "and[or[-A(), -B(), C()]]"},
      // Goals the clause reader takes as they are stay untouched (an
      // implication between literals is already a clause).
      {"(and (a) (or (b) (c)))", "and[or[C(), B()], A()]"},
      {"(and (a) (imply (b) (c)))", "and[or[C(), -B()], A()]"},
  };
  for (const Case& c : cases) {
    parse_with("(:action A :effect (c))", c.goal);
    EXPECT_EQ(show(goalSituation), c.expected) << c.goal;
  }
}

TEST(NormalForm, ConnectiveNamesStayPredicatesWithoutAFormulaAfterThem) {
  resetFrontEnd();
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse_text(domain_text("(:action A :precondition (and (exists o1) (imply)) :effect (imply))",
                                   "(:requirements :strips :existential-preconditions)"
                                   " (:predicates (exists ?x) (imply))")),
            0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("not supported requirement"), std::string::npos) << out;
  EXPECT_EQ(show(find_schema("A")->prec), "and[IMPLY(), EXISTS(O1)]");
}

// Formula trees built directly; lists are kept newest first, as parsed.
formula_t* atom(const char* name) {
  formula_t* f = new_formula(F_ATOMIC);
  f->atomic.name += name;  // += : GCC 12 misreads the assignment as an overlapping copy
  return f;
}

formula_t* node(int type, std::vector<formula_t*> members) {
  formula_t* g = new_formula(type);
  for (formula_t* m : members) {
    formula_t* cell = new_formula(F_LIST);
    cell->formula = m;
    cell->next = g->formula;
    g->formula = cell;
  }
  return g;
}

// n conjoined copies of (or a b), then `extra` conjuncts.
formula_t* pairs(int n, std::vector<formula_t*> extra = {}) {
  std::vector<formula_t*> members;
  for (int i = 0; i < n; ++i) members.push_back(node(F_OR, {atom("A"), atom("B")}));
  members.insert(members.end(), extra.begin(), extra.end());
  return node(F_AND, members);
}

TEST(NormalForm, TermCountIsCappedBeforeTheTermsAreBuilt) {
  normal_form_t at_cap = disjunctiveNormalForm(pairs(6));
  EXPECT_FALSE(at_cap.too_large);
  ASSERT_EQ(at_cap.terms.size(), 64u);
  EXPECT_EQ(at_cap.terms.front().size(), 6u);
  EXPECT_TRUE(disjunctiveNormalForm(pairs(7)).too_large);
  // An empty disjunction makes the whole conjunction false, however large
  // the rest would be.
  normal_form_t empty = disjunctiveNormalForm(pairs(12, {node(F_OR, {})}));
  EXPECT_FALSE(empty.too_large);
  EXPECT_TRUE(empty.terms.empty());
  // The clause form of a disjunction of conjunctions grows the same way.
  std::vector<formula_t*> conjunctions;
  for (int i = 0; i < 7; ++i) conjunctions.push_back(node(F_AND, {atom("A"), atom("B")}));
  EXPECT_TRUE(conjunctiveNormalForm(node(F_OR, conjunctions)).too_large);
  EXPECT_EQ(conjunctiveNormalForm(pairs(7)).terms.size(), 7u);
}

TEST(NormalForm, UntranslatableKindsAreNamed) {
  formula_t* oneof = node(F_ONEOF, {atom("B")});
  formula_t* negated = new_formula(F_NOT);
  negated->formula = oneof;
  normal_form_t nf = disjunctiveNormalForm(node(F_OR, {atom("A"), negated}));
  EXPECT_EQ(nf.untranslatable, oneof);
  EXPECT_TRUE(nf.terms.empty());
  EXPECT_STREQ(constructText(oneof), "(oneof ...)");
  EXPECT_STREQ(constructText(node(F_UNKNOWN, {})), "(unknown ...)");
}

}  // namespace
