// The grammar: tree shapes, list orders, tables, requirements and errors.
#include "pddl/frontend_support.h"

namespace {

using namespace frontend_test;

// Parses a domain with the given actions and returns the schema A.
schema_t* parse_action(const std::string& action_body, std::string* out = nullptr) {
  // The body is wrapped in an action named A, so callers look at that one schema. A failed parse
  // is recorded as a test failure but does not stop the function, which is why callers still check
  // the result for null.
  Captured c = parse_text_captured(domain_text("(:action A " + action_body + ")"));
  EXPECT_EQ(c.status, 0) << c.out;
  // Lets a test read diagnostics that were printed although the parse succeeded.
  if (out) *out = c.out;
  return find_schema("A");
}

// A left-recursive rule reduces an item as soon as it is read and puts it in front of those before
// it, so (a) (b) (c) is stored as C, B, A. Code that needs textual order must walk the list
// backwards.
TEST(Parser, ListsOfLeftRecursiveRulesAreNewestFirst) {
  schema_t* s = parse_action(":precondition (and (a) (b) (c))");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(show(s->prec), "and[C(), B(), A()]");

  // The reversal applies at both levels: inside the oneof C comes before B, and the oneof, read
  // last, comes before A.
  s = parse_action(":precondition (or (a) (oneof (b) (c)))");
  EXPECT_EQ(show(s->prec), "or[oneof[C(), B()], A()]");
}

// A negation in front of an atom is folded into the atom's sign, so two cancel out and three leave
// one. A negated conjunction is not pushed inwards here; it stays a separate node around the and.
TEST(Parser, Negation) {
  struct Case {
    const char* prec;
    const char* tree;
  } cases[] = {
      {"(not (a))", "-A()"},
      {"(not (not (a)))", "A()"},
      {"(not (not (not (a))))", "-A()"},
      {"(not (and (a) (b)))", "not{and[B(), A()]}"},
      {"(unknown (not (a)))", "unknown{-A()}"},
      {"(forall (?x) (p ?x))", "forall(?X){P(?X)}"},
  };
  for (const Case& c : cases) {
    schema_t* s = parse_action(std::string(":precondition ") + c.prec);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(show(s->prec), c.tree) << c.prec;
    // The first three cases reduce to a bare atom of A. Its id must equal the declared one
    // whatever the sign, so the sign is kept apart from the id.
    if (s->prec->type == F_ATOMIC) {
      EXPECT_EQ(s->prec->atomic.id, predicates["A"]->atomic.id);
    }
  }
}

// The outer list has one cell per alternative and keeps textual order, whereas the conjuncts
// within an alternative are newest first. Nested ands are merged into their parent: (and (a) (and
// (b) (c))) gives C, B, A. A when over a disjunction becomes one when per disjunct, these in
// textual order, each with the same effect.
TEST(Parser, EffectAlternativesAndFlattening) {
  struct Case {
    const char* effect;
    const char* tree;  // the schema's effect list, one cell per alternative
  } cases[] = {
      {"(a)", "[[A()]]"},
      {"(not (a))", "[[-A()]]"},
      {"(and (a) (b))", "[[B(), A()]]"},
      {"(and (a) (and (b) (c)))", "[[C(), B(), A()]]"},
      {"((a)) ((b))", "[[A()], [B()]]"},
      {"((and (a) (b))) ((c))", "[[B(), A()], [C()]]"},
      {"((a)) () ((c))", "[[A()], [()], [C()]]"},
      {"()", "[[()]]"},
      {"(when (a) (b))", "[[when{A() => [B()]}]]"},
      {"(when (a) (and (b) (not (c))))", "[[when{A() => [-C(), B()]}]]"},
      {"(when (or (a) (b) (c)) (p ?v))",
       "[[when{A() => [P(?V)]}, when{B() => [P(?V)]}, when{C() => [P(?V)]}]]"},
      {"(and (a) (when (or (b) (c)) (a)))", "[[when{B() => [A()]}, when{C() => [A()]}, A()]]"},
      {"(:set (a) (b))", "[[set{A(); B()}]]"},
  };
  for (const Case& c : cases) {
    // The parameter ?v is declared for all cases because the split disjunction uses it in (p ?v).
    schema_t* s = parse_action(std::string(":parameters (?v) :effect ") + c.effect);
    ASSERT_NE(s, nullptr) << c.effect;
    EXPECT_EQ(show(s->effect), c.tree) << c.effect;
  }
}

// The two whens made from one disjunction must not share their effects, since a change made in
// place to one branch would then show up in the other.
TEST(Parser, WhenOrSplitCopiesTheEffectList) {
  schema_t* s = parse_action(":effect (when (or (a) (b)) (c))");
  ASSERT_NE(s, nullptr);
  // The path goes from the cell of the first alternative to the first cell of its conjunct list,
  // and from there to the when. The second when sits in the next cell of that same list.
  formula_t* first = s->effect->formula->formula;
  formula_t* second = s->effect->formula->next->formula;
  ASSERT_EQ(first->type, F_WHEN);
  ASSERT_EQ(second->type, F_WHEN);
  EXPECT_NE(first->effect, second->effect);
  // Separate list cells are not enough: the atoms they point to must be separate objects too.
  EXPECT_NE(first->effect->formula, second->effect->formula);
}

// The effect pointer is never left null for such an action. It gets one cell holding an F_EMPTY
// node directly, so code that walks alternatives finds exactly one.
TEST(Parser, ActionWithoutEffectGetsOneEmptyAlternative) {
  schema_t* s = parse_action(":parameters (?x) :precondition (p ?x)");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->effect, nullptr);
  EXPECT_EQ(s->effect->type, F_LIST);
  EXPECT_EQ(s->effect->next, nullptr);
  EXPECT_EQ(s->effect->formula->type, F_EMPTY);
  EXPECT_FALSE(s->is_observation);
}

// This is a diagnostic, not a parse error: parse_action expects status 0 for the same input.
TEST(Parser, EmptyAlternativeIsReportedByTheUnfolding) {
  std::string out;
  parse_action(":effect ((a)) ()", &out);
  EXPECT_NE(out.find("parse(unfoldQuantifiers): unexpected formula type 8\n"), std::string::npos);
}

// Parameters and precondition keep their first value, but effects add up: the alternatives of the
// second :effect section are appended after those of the first.
TEST(Parser, RepeatedSectionsFirstWins) {
  schema_t* s = parse_action(
      ":parameters (?x) :precondition (a) :effect ((b)) :parameters (?y ?z) :precondition (c) :effect ((c))");
  ASSERT_NE(s, nullptr);
  // Neither ?y nor ?z from the second list may appear, not even appended to the chain.
  EXPECT_EQ(s->vars->name, "?X");
  EXPECT_EQ(s->vars->next, nullptr);
  EXPECT_EQ(show(s->prec), "A()");
  EXPECT_EQ(show(s->effect), "[[B()], [C()]]");
}

// Positions start at 1 and run on across typed groups. A group's type is given to all its names,
// so ?x and ?y are both of type A. The either list is a chain with the newest first, C before B,
// and the trailing "- b" adds no third entry.
TEST(Parser, ParametersTypesAndPositions) {
  Captured c = parse_text_captured(
      "(define (domain d) (:requirements :typing) (:types a b) (:predicates (p ?x))"
      " (:action A :parameters (?x ?y - a ?z - (either b c) - b)))");
  ASSERT_EQ(c.status, 0) << c.out;
  schema_t* s = find_schema("A");
  std::vector<std::string> got;
  // Both levels are linked lists: the parameters through next, and the types of one parameter
  // through the next of its type chain.
  for (idList_t* v = s->vars; v; v = v->next) {
    std::string t;
    for (idList_t* n = v->type; n; n = n->next) t += n->name + "|";
    got.push_back(v->name + ":" + std::to_string(v->id) + ":" + t);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"?X:1:A|", "?Y:2:A|", "?Z:3:C|B|"}));
  // This is the largest parameter count among the domain's actions, here the three of A.
  EXPECT_EQ(maxParameters, 3);
}

TEST(Parser, TablesAndDeclarations) {
  Captured c = parse_text_captured(
      "(define (domain d) (:requirements :typing) (:types t u - t v w)"
      " (:constants k1 k2 - t k3 - u)"
      " (:predicates (p ?x - t) (q) (p ?y))"
      " (:action A))");
  // Only typed groups enter the types table: "t u - t v w" is not allowed.
  EXPECT_EQ(c.status, 1);

  // With v and w given a type as well, the same declarations are accepted, and all four type names
  // are stored.
  c = parse_text_captured(
      "(define (domain d) (:requirements :typing) (:types t u - t v w - u)"
      " (:constants k1 k2 - t k3 - u)"
      " (:predicates (p ?x - t) (q) (p ?y))"
      " (:action A))");
  ASSERT_EQ(c.status, 0) << c.out;
  // The printed size is that of the table after the declaration: P makes it 1, Q makes it 2, and
  // the second P replaces an existing key, so it stays 2.
  EXPECT_EQ(c.out,
            "predicates size = 1 for name = P\n"
            "predicates size = 2 for name = Q\n"
            "predicates size = 2 for name = P\n");
  EXPECT_EQ(types.size(), 4u);
  EXPECT_EQ(types["V"]->type->name, "U");
  // Constants are numbered in the object table from 1 in textual order, which gives k3 number 3.
  // Lookups ignore case, as "K3" and "k1" both find their entries.
  EXPECT_EQ(numberObjects, 3);
  EXPECT_EQ(objects["K3"]->id, 3);
  EXPECT_EQ(objects["k1"]->type->name, "T");
  // The counter counts declarations, not distinct names. P takes 1, Q takes 2 and the repeated P
  // takes 3, so the counter is one more than the table's size, and the surviving P has the later
  // id and argument.
  EXPECT_EQ(_low_numberPredicates, 3);
  EXPECT_EQ(predicates["P"]->atomic.id, 3);
  EXPECT_EQ(predicates["p"]->atomic.args->name, "?Y");
  // The replaced declaration of P has no name.
  ASSERT_EQ(_low_predicateName.size(), 3u);
  // Names are stored at id minus one. Id 1 no longer belongs to a table entry, so slot 0 is null
  // and readers of this array must allow for that.
  EXPECT_EQ(_low_predicateName[0], nullptr);
  EXPECT_STREQ(_low_predicateName[1], "Q");
  EXPECT_STREQ(_low_predicateName[2], "P");
  EXPECT_EQ(_low_domainName, "D");
}

// The list is accepted, yet no name from it is stored, so absence from the types table does not
// mean that a type was never mentioned.
TEST(Parser, UntypedTypeListsStoreNothing) {
  ASSERT_EQ(parse_text(domain_text("(:action A)", "(:types a b c) (:predicates (p))")), 0);
  EXPECT_TRUE(types.empty());
}

// The objects a, b, a get the numbers 1, 2 and 3. The table then has two entries, and
// numberObjects is the highest number in use rather than the count of distinct objects.
TEST(Parser, DuplicateObjectUsesTwoNumbersAndTheTableKeepsTheLater) {
  ASSERT_EQ(parse_text("(define (problem p) (:objects a b a) (:init (x a)) (:goal (x b)))"), 0);
  EXPECT_EQ(numberObjects, 3);
  EXPECT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects["A"]->id, 3);
  ASSERT_EQ(_low_objectName.size(), 3u);
  EXPECT_EQ(_low_objectName[0], nullptr);
  EXPECT_STREQ(_low_objectName[1], "B");
  EXPECT_STREQ(_low_objectName[2], "A");
  // Uses resolve through the table, so (x a) refers to number 3 and number 1 is used by no atom
  // here.
  EXPECT_EQ(initialSituation->formula->atomic.args->id, 3);
}

// The values act as bit masks: :typing (2) with :conditional-effects (4) gives 6. Some keys set
// more than one bit, as :strips does with 3 and :negative-preconditions with 5. The mask must
// start from zero on each parse, or bits of the previous case would stay set.
TEST(Parser, RequirementBits) {
  struct Case {
    const char* keys;
    int bits;
  } cases[] = {
      {":equality", 1},         {":typing", 2},
      {":strips", 3},           {":conditional-effects", 4},
      {":negative-preconditions", 5}, {":typing :conditional-effects", 6},
      {":negative-preconditions :typing", 7},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse_text(domain_text("(:action A)", std::string("(:requirements ") + c.keys + ") (:predicates (p))")), 0);
    EXPECT_EQ(_low_requirements, c.bits) << c.keys;
  }
}

// The :equality key itself enters "=" in the predicate table, before the :predicates section is
// read. It therefore takes id 1, and P is announced as the second entry.
TEST(Parser, EqualityDeclaresTheEqualityPredicate) {
  Captured c = parse_text_captured(
      domain_text("(:action A :parameters (?x ?y) :precondition (not (= ?x ?y)))",
                  "(:requirements :equality) (:predicates (p ?x))"));
  ASSERT_EQ(c.status, 0) << c.out;
  // No "predicates size" line for it.
  EXPECT_EQ(c.out, "predicates size = 2 for name = P\n");
  formula_t* eq = predicates["="];
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->atomic.id, 1);
  EXPECT_EQ(eq->atomic.equal, 1);
  formula_t* prec = find_schema("A")->prec;
  EXPECT_EQ(show(prec), "-=(?X,?Y)");
  // The atom in the precondition carries the flag and id of the declaration itself, and its
  // arguments hold the parameter positions 1 and 2.
  EXPECT_EQ(prec->atomic.equal, 1);
  EXPECT_EQ(prec->atomic.id, 1);
  EXPECT_EQ(prec->atomic.args->id, 1);
  EXPECT_EQ(prec->atomic.args->next->id, 2);
}

// The function is called directly with a token that is no requirement key, because the grammar
// refuses unknown keys before this branch could be reached through a text. The reset is needed
// since no parse helper performs it here.
TEST(Parser, UnsupportedRequirementTokenIsReported) {
  resetFrontEnd();
  testing::internal::CaptureStdout();
  checkRequirement(NAME);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "parser(checkRequirement): not supported requirement " + std::to_string(NAME) + "\n");
  EXPECT_EQ(_low_requirements, 0);
}

// The initial situation is a list with the newest element first, and the nested or and oneof are
// reversed in the same way. A single structural formula is stored bare, without a list around it.
TEST(Parser, ProblemSections) {
  Captured c = parse_text_captured(
      "(define (problem pr) (:domain d) (:situation s) (:objects o1 o2)"
      " (:init (a) (oneof (b) (c)) (unknown (p o1)) (or (q o1) (not (q o2))))"
      " (:structural (a)) (:goal (know (a) (b))))");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(show(initialSituation), "[or[-Q(O2), Q(O1)], unknown{P(O1)}, oneof[C(), B()], A()]");
  EXPECT_EQ(show(goalSituation), "know[B(), A()]");
  EXPECT_EQ(show(structural), "A()");
  EXPECT_EQ(_low_problemName, "PR");

  // An empty goal still yields a tree, printed as "()", and is distinct from the certainty goal.
  struct Goal {
    const char* text;
    const char* tree;
  } goals[] = {{"(:goal)", "()"}, {"(:goal :certainty)", "certainty"}, {"(:goal (and (a) (b)))", "and[B(), A()]"}};
  for (const Goal& g : goals) {
    ASSERT_EQ(parse_text(std::string("(define (problem pr) (:init (a)) ") + g.text + ")"), 0) << g.text;
    EXPECT_EQ(show(goalSituation), g.tree);
  }
}

// The observed formula is stored in the effect field with the same two list levels as an ordinary
// effect. Only the schema's flag tells the two apart, and a global flag records that the domain
// has an observation.
TEST(Parser, ObservationSchemas) {
  schema_t* s = parse_action(":parameters (?x) :observe (p ?x)");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->is_observation);
  EXPECT_TRUE(observation_detected);
  EXPECT_EQ(show(s->effect), "[[P(?X)]]");
  EXPECT_EQ(s->effect->formula->formula->atomic.args->id, 1);
}

// The table keeps textual order while the linked list starts at the latest schema, so the same
// three actions are met in opposite orders. The parameter maximum stays at the 2 of B although C,
// read later, has only one.
TEST(Parser, SchemaTableAndList) {
  ASSERT_EQ(parse_text(domain_text("(:action A) (:action B :parameters (?x ?y)) (:action C :parameters (?x))")), 0);
  ASSERT_EQ(_low_numberSchema, 3);
  ASSERT_EQ(_low_schemaTable.size(), 3u);
  EXPECT_EQ(_low_schemaTable[0]->name, "A");
  EXPECT_EQ(_low_schemaTable[2]->name, "C");
  EXPECT_EQ(schemas->name, "C");
  EXPECT_EQ(schemas->next->next->name, "A");
  EXPECT_EQ(maxParameters, 2);
  ASSERT_EQ(_low_schemaName.size(), 3u);
  EXPECT_STREQ(_low_schemaName[1], "B");
}

// The arguments of a use replace the macro's parameters by position: (m ?x c1) turns (r ?a ?b)
// into R(?X,C1). Under a not the expanded conjunction stays a node, while as an effect it is
// merged into the alternative's list.
TEST(Parser, MacrosAreExpandedAtTheirUse) {
  Captured c = parse_text_captured(domain_text(
      "(:defined m :parameters (?a ?b) :formula (and (r ?a ?b) (q k)))"
      " (:action A :parameters (?x) :precondition (not (m ?x c1)) :effect (m c2 ?x))",
      "(:requirements :strips) (:constants k c1 c2) (:predicates (q ?x) (r ?x ?y))"));
  ASSERT_EQ(c.status, 0) << c.out;
  schema_t* s = find_schema("A");
  EXPECT_EQ(show(s->prec), "not{and[Q(K), R(?X,C1)]}");
  EXPECT_EQ(show(s->effect), "[[Q(K), R(C2,?X)]]");
  // From the not node to the and, then past the first cell, which holds Q, to the second, which
  // holds R.
  formula_t* r = s->prec->formula->formula->next->formula;
  EXPECT_EQ(r->atomic.args->id, 1);                     // ?X is the action's parameter 1
  EXPECT_EQ(r->atomic.args->next->id, objects["C1"]->id);
  EXPECT_EQ(r->atomic.id, predicates["R"]->atomic.id);
  // A use with too few arguments is reported.
  c = parse_text_captured(domain_text("(:defined m :parameters (?a ?b) :formula (r ?a ?b)) (:action A :precondition (m))"));
  EXPECT_NE(c.out.find("parse(buildInstantiation): wrong number or arguments\n"), std::string::npos);
}

// Both texts are parsed without a reset in between, so what the problem left behind is still there
// when the domain arrives. Atoms whose predicate is not known yet are reported but accepted, and
// parsing the domain gives them their ids.
TEST(Parser, ProblemBeforeDomain) {
  resetFrontEnd();
  Captured p = parse_text_captured("(define (problem pr) (:objects o1) (:init (p o1)) (:goal (q o1)))", false);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.out,
            "parser(idMatchArgsVars): no predicate for P\n"
            "parser(idMatchArgsVars): no predicate for Q\n");
  Captured d = parse_text_captured(domain_text("(:action A)"), false);
  ASSERT_EQ(d.status, 0) << d.out;
  EXPECT_EQ(initialSituation->formula->atomic.id, predicates["P"]->atomic.id);
  EXPECT_EQ(goalSituation->atomic.id, predicates["Q"]->atomic.id);
  testing::internal::CaptureStdout();
  // By now the domain has resolved both atoms, so this pass has nothing left to report.
  rescue_later();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Either order must end with the same ids, for the predicate as well as for the object o1, which
// is number 1.
TEST(Parser, DomainAndProblemInOneFileInEitherOrder) {
  const std::string problem = "(define (problem pr) (:objects o1) (:init (p o1)) (:goal (q o1)))";
  for (bool problem_first : {false, true}) {
    std::string text = problem_first ? problem + domain_text("(:action A)") : domain_text("(:action A)") + problem;
    ASSERT_EQ(parse_text(text), 0);
    EXPECT_EQ(initialSituation->formula->atomic.id, predicates["P"]->atomic.id);
    EXPECT_EQ(initialSituation->formula->atomic.args->id, 1);
  }
}

// One rejected input with the status and final message it must produce. Only the final line is
// compared because diagnostics such as the "predicates size" lines may come before it.
struct ErrorCase {
  const char* text;
  int status;
  const char* message;  // the last line printed
};

// Shown in test listings instead of the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

// The fixture has no state; it exists so that each entry of the table below runs and is reported
// as its own test.
class ParserErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, Reported) {
  Captured c = parse_text_captured(GetParam().text);
  EXPECT_EQ(c.status, GetParam().status) << GetParam().text;
  std::vector<std::string> lines = lines_of(c.out);
  // Must stop the test when nothing was printed, as back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty()) << GetParam().text;
  EXPECT_EQ(lines.back(), GetParam().message) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserErrors,
    testing::Values(
        // Numbers appear in no rule.
        ErrorCase{"(define (problem p)\n(:init (p 1)))", 1, "t.pddl:2: parse error"},
        ErrorCase{"(define (problem p)\n(:init (p 1.5)))", 1, "t.pddl:2: parse error"},
        ErrorCase{"(define (domain d) (:predicates (p))\n(:action a :cost 3))", 1, "t.pddl:2: parse error"},
        // Empty lists where one or more items are required.
        ErrorCase{"(define (problem p) (:init))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:objects))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:requirements))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:goal (and)))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:goal (or)))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:goal (know)))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:predicates) (:action a))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:types) (:action a))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:constants) (:action a))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:predicates (p)) (:action a :effect (and)))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:predicates (p)) (:action a :effect (when (p) (and))))", 1,
                  "t.pddl:1: parse error"},
        // A domain needs a definition section first and at least one action.
        ErrorCase{"(define (domain d) (:predicates (p)))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:action a))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:predicates (p)) (:action a) (:predicates (q)))", 1,
                  "t.pddl:1: parse error"},
        // Untyped names after typed groups; a group needs names.
        ErrorCase{"(define (problem p) (:objects a - t b))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:objects - t))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:predicates (p ?x - t ?y)) (:action a))", 1, "t.pddl:1: parse error"},
        // Keywords cannot be names; neither can other characters.
        ErrorCase{"(define (problem p) (:objects problem))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:init (at [a])))", 1, "t.pddl:1: parse error"},
        ErrorCase{"(define (problem p) (:init (p ?)))", 1, "t.pddl:1: parse error"},
        // Only literals in conditional effects and negated effects.
        ErrorCase{"(define (domain d) (:predicates (p))\n(:action a :effect (not (and (p)))))", 1,
                  "t.pddl:2: parse error"},
        // After an effect, only another section or the end of the action.
        ErrorCase{"(define (domain d) (:predicates (p)) (:action a :effect (p) (p)))", 1,
                  "t.pddl:1: parse error"},
        ErrorCase{"(define (domain d) (:predicates (p)) (:action a :effect ((p)) (p)))", 1,
                  "t.pddl:1: parse error"},
        // Unsupported requirement keys are not keys at all.
        ErrorCase{"(define (domain d) (:requirements :adl) (:predicates (p)) (:action a))", 1,
                  "t.pddl:1: parse error"},
        // Premature end of input; the line counts every newline read.
        ErrorCase{"(define (problem p)\n(:init (a))\n", 1, "t.pddl:3: parse error"},
        ErrorCase{"(define (problem p) ; comment\n; comment\n(:init (a))) junk", 1, "t.pddl:3: parse error"},
        ErrorCase{"((((((((((", 1, "t.pddl:1: parse error"}));

// These sit next to the error cases above: a goal may be empty though (and) may not, and a
// parameter list may be empty or contain a group without names, which :objects refuses. An empty
// text is also valid.
TEST(Parser, EmptyGoalAndEmptyParameterListAreAccepted) {
  EXPECT_EQ(parse_text("(define (problem p) (:init (a)) (:goal))"), 0);
  EXPECT_EQ(parse_text(domain_text("(:action a :parameters () :effect (a))")), 0);
  EXPECT_EQ(parse_text(domain_text("(:action a :parameters (- t ?x - t) :effect (a))")), 0);
  EXPECT_EQ(parse_text(""), 0);
}

// Without a reset between the texts, the scanner must drop what remains of the first one.
// Otherwise its unread (:init (a)) would be taken as the start of the second.
TEST(Parser, ErrorAbandonsTheRestOfTheFileOnly) {
  resetFrontEnd();
  EXPECT_EQ(parse_text("(define (problem p) (:objects 5) (:init (a)))", false), 1);
  // The next file starts at its own beginning.
  EXPECT_EQ(parse_text("(define (problem q) (:init (b)))", false), 0);
  EXPECT_EQ(_low_problemName, "Q");
}

// Builds depth copies of open, the core, then depth copies of close. The length is reserved first:
// "(not " and ")" at depth 100000 around "(a)" make 600003 characters.
std::string nested(const std::string& open, int depth, const std::string& core, const std::string& close) {
  std::string s;
  s.reserve((open.size() + close.size()) * depth + core.size());
  for (int i = 0; i < depth; ++i) s += open;
  s += core;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Nesting beyond the parser's stack must end in a reported error with status 2 and not in a crash.
// The last case opens bare parentheses, which the grammar refuses long before the stack is full,
// so it ends as a plain parse error.
TEST(Parser, DeepNestingEndsWithStackOverflow) {
  struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"(define (problem p) (:goal " + nested("(not ", 100000, "(a)", ")") + "))", "t.pddl:1: parser stack overflow"},
      {"(define (problem p) (:init " + nested("(and ", 100000, "(a)", ")") + "))", "t.pddl:1: parser stack overflow"},
      {domain_text("(:action a :effect " + nested("(and ", 100000, "(a)", ")") + ")"),
       "t.pddl:2: parser stack overflow"},
      {domain_text("(:action a :effect " + nested("(forall (?x) ", 100000, "(a)", ")") + ")"),
       "t.pddl:2: parser stack overflow"},
      {domain_text("(:action a :effect " + nested("((", 100000, "(a)", "))") + ")"), "t.pddl:2: parse error"},
  };
  for (const Case& c : cases) {
    Captured r = parse_text_captured(c.text);
    // The expected status follows from the expected message: 2 for an overflow and 1 for a parse
    // error.
    EXPECT_EQ(r.status, c.line.find("overflow") != std::string::npos ? 2 : 1);
    ASSERT_FALSE(lines_of(r.out).empty());
    EXPECT_EQ(lines_of(r.out).back(), c.line);
  }
  // Macros nest as deep as their formulas wherever they are used.
  Captured r = parse_text_captured(domain_text(
      "(:defined m1 :formula " + nested("(not ", 3000, "(a)", ")") + ")" +
      " (:defined m2 :formula " + nested("(not ", 3000, "(m1)", ")") + ")" + " (:action a :precondition (m2))"));
  // Depths add up through a macro. A depth of 3000 passes on its own further down, but m2 puts
  // 3000 levels around the 3000 of m1, which makes 6000.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_of(r.out).back(), "t.pddl:2: parser stack overflow");
  r = parse_text_captured(domain_text("(:defined m1 :formula " + nested("(not ", 3000, "(a)", ")") + ")" +
                                      " (:action a :precondition " + nested("(not ", 3000, "(m1)", ")") + ")"));
  // The same 6000 levels, this time with the outer half written in the action itself.
  EXPECT_EQ(r.status, 2);
  r = parse_text_captured(domain_text("(:defined m1 :formula " + nested("(not ", 1000, "(a)", ")") + ")" +
                                      " (:action a :precondition " + nested("(not ", 1000, "(m1)", ")") + ")"));
  // Two times 1000 levels stay under the limit, so nesting around a macro is not refused as such.
  EXPECT_EQ(r.status, 0);
  // Well below the limit nesting is fine, and the walkers cope with it.
  Captured ok = parse_text_captured("(define (problem p) (:goal " + nested("(not ", 3000, "(a)", ")") + "))");
  EXPECT_EQ(ok.status, 0);
  ok = parse_text_captured(domain_text("(:action a :effect " + nested("(and ", 3000, "(a)", ")") + ")"));
  EXPECT_EQ(ok.status, 0);
  // All 3000 nested ands are merged away, which leaves one alternative with one atom.
  EXPECT_EQ(show(find_schema("A")->effect), "[[A()]]");
}

// Length must not cost stack as depth does: each item is reduced when it is read, and the passes
// after parsing must also cope with 100000 siblings.
TEST(Parser, LongListsAreHandledWithoutDeepRecursion) {
  std::string init;
  for (int i = 0; i < 100000; ++i) init += "(p o" + std::to_string(i % 7) + ") ";
  ASSERT_EQ(parse_text("(define (problem p) (:objects o0 o1 o2 o3 o4 o5 o6) (:init " + init + "))"), 0);
  int n = 0;
  for (formula_t* c = initialSituation; c; c = c->next) ++n;
  // The facts cycle through seven objects, so most of them are repeats. They are all kept, as the
  // list does not merge duplicates.
  EXPECT_EQ(n, 100000);
  std::string effect;
  for (int i = 0; i < 100000; ++i) effect += "(when (a) (b)) ";
  ASSERT_EQ(parse_text(domain_text("(:action a :effect (and " + effect + "))")), 0);
  n = 0;
  for (formula_t* c = find_schema("A")->effect->formula; c; c = c->next) ++n;
  EXPECT_EQ(n, 100000);
}

// Past the limit the tables of schemas and names stop growing while the counter goes on. The
// counter therefore must not be used as a bound for indexing either table.
TEST(Parser, TooManySchemasNeverOverflowTheTable) {
  std::string actions;
  for (int i = 0; i < SCHEMA_TABLE_SIZE + 2; ++i) actions += "(:action a" + std::to_string(i) + ")";
  ASSERT_EQ(parse_text(domain_text(actions)), 0);
  EXPECT_EQ(_low_numberSchema, SCHEMA_TABLE_SIZE + 2);
  EXPECT_EQ(_low_schemaTable.size(), static_cast<size_t>(SCHEMA_TABLE_SIZE));
  EXPECT_EQ(_low_schemaName.size(), static_cast<size_t>(SCHEMA_TABLE_SIZE));
  // The linked list has no such limit. Names count from 0, so the last of the SCHEMA_TABLE_SIZE +
  // 2 actions ends in SCHEMA_TABLE_SIZE + 1 and is at the head.
  EXPECT_EQ(schemas->name, "A" + std::to_string(SCHEMA_TABLE_SIZE + 1));
}

}  // namespace
