// Name resolution, the type test, candidate lists and instantiation.
#include "pddl/frontend_support.h"

namespace {

using namespace frontend_test;

// Checks the front end's name handling directly on its global tables: resolving names, comparing
// types, expanding quantified effects and listing the candidate objects of each parameter. The
// tests parse small texts and then look at the trees and tables, or call the functions on lists
// built by hand with type_list, which serves for types, variables and arguments alike. The tables
// outlive a test, so each test starts by emptying them, and one that reads several texts must keep
// them between the parses. Deferred names are resolved and effects expanded only after both domain
// and problem are read.
idList_t* type_list(std::initializer_list<const char*> names) {
  idList_t* head = nullptr;
  idList_t* tail = nullptr;
  for (const char* n : names) {
    idList_t* e = new_idList();
    e->name = n;
    (tail ? tail->next : head) = e;
    tail = e;
  }
  return head;
}

TEST(IsOfType, Rules) {
  // An untyped tail after a typed name is a syntax error, hence the result 1. The next parse
  // empties the tables and enters the hierarchy used by the cases: B below A, and C below X.
  ASSERT_EQ(parse_text(domain_text("(:action A)", "(:requirements :typing) (:types b - a c x) (:predicates (p))")), 1);
  ASSERT_EQ(parse_text(domain_text("(:action A)", "(:requirements :typing) (:types b - a c - x) (:predicates (p))")), 0);
  struct Case {
    idList_t* t1;
    idList_t* t2;
    bool result;
    const char* what;
  } cases[] = {
      {nullptr, nullptr, true, "both untyped"},
      {nullptr, type_list({"A"}), false, "untyped object, typed parameter"},
      {type_list({"B"}), nullptr, false, "typed object, untyped parameter"},
      {type_list({"B"}), type_list({"B"}), true, "same type"},
      {type_list({"b"}), type_list({"B"}), true, "names compare without case"},
      {type_list({"B"}), type_list({"A"}), true, "parent type"},
      {type_list({"A"}), type_list({"B"}), false, "child type"},
      // (either a c) is the list c, a: only c is compared.
      {type_list({"B"}), type_list({"C", "A"}), false, "either: the name written last"},
      {type_list({"C"}), type_list({"C", "A"}), true, "either: first of the list"},
      // Names of t1 other than the first only count through their ancestors.
      {type_list({"Z", "B"}), type_list({"A"}), true, "second name's parent"},
      {type_list({"Z", "B"}), type_list({"B"}), false, "second name itself"},
      {type_list({"C"}), type_list({"X"}), true, "parent of c"},
  };
  for (const Case& c : cases) EXPECT_EQ(isOfType(c.t1, c.t2), c.result) << c.what;
}

TEST(IsOfType, FollowsTypesEnteredAfterEarlierTests) {
  ASSERT_EQ(parse_text(domain_text("(:action A)", "(:requirements :typing) (:types b - a) (:predicates (p))")), 0);
  EXPECT_TRUE(isOfType(type_list({"B"}), type_list({"A"})));
  // Entries added to the table directly, as tree-building tests do.
  idList_t* z = new_idList();
  // Names are held in upper case, so an entry made by hand needs an upper-case name and key to be
  // found.
  z->name = "Z";
  z->type = type_list({"B"});
  types["Z"] = z;
  // Takes two steps through the table, Z to B and B to A, the first of them through the entry
  // added by hand.
  EXPECT_TRUE(isOfType(type_list({"Z"}), type_list({"A"})));
  EXPECT_FALSE(isOfType(type_list({"A"}), type_list({"Z"})));
}

TEST(IsOfType, LongChainsNeedNoRecursion) {
  std::string decl = "(:types";
  // The declarations read "t0 - t1 t1 - t2" and so on, so T0 reaches T100000 only after 100000
  // steps; one stack frame per step could exhaust the stack.
  const int n = 100000;
  for (int i = 0; i < n; ++i) decl += " t" + std::to_string(i) + " - t" + std::to_string(i + 1);
  decl += ")";
  ASSERT_EQ(parse_text(domain_text("(:action A)", "(:requirements :typing) " + decl + " (:predicates (p))")), 0);
  EXPECT_TRUE(isOfType(type_list({"T0"}), type_list({("T" + std::to_string(n)).c_str()})));
  // The ancestors of T5 start at T6, so T3 is not among them and the answer comes only when the
  // chain has ended.
  EXPECT_FALSE(isOfType(type_list({"T5"}), type_list({"T3"})));
}

TEST(Resolution, QuantifiedVariablesHideOuterOnes) {
  schema_t* s;
  ASSERT_EQ(parse_text(domain_text("(:action A :parameters (?y ?x) :precondition (forall (?x) (r ?x ?y)))")), 0);
  s = find_schema("A");
  // An argument's id is its position in the list that declares it. The action lists ?y first and
  // ?x second, so an ?X wrongly bound to the action would have id 2 instead of 1.
  formula_t* r = s->prec->formula;
  EXPECT_EQ(r->atomic.args->id, 1);        // the quantifier's ?X, its position 1
  EXPECT_EQ(r->atomic.args->next->id, 1);  // the action's ?Y
  // The outer list was attached for the body only.
  EXPECT_EQ(s->prec->vars->next, nullptr);
  // The action must still have exactly its two parameters after the quantifier's list was joined
  // to it and detached again.
  EXPECT_EQ(s->vars->next->next, nullptr);
}

TEST(Resolution, MessagesForUnknownNames) {
  Captured c = parse_text_captured(
      domain_text("(:action A :parameters (?x) :precondition (and (zz ?x) (p k) (p ?w)))", "(:predicates (p ?x))"));
  // Unknown names do not fail the parse. They are reported in the reverse of the order written, ?w
  // before k before zz.
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.out,
            "predicates size = 1 for name = P\n"
            "parser(idMatchArgsVars): no variable for ?W\n"
            "parser(idMatchArgsVars): no object for K\n"
            "parser(idMatchArgsVars): no predicate for ZZ\n");
  // The unknown predicate and the unknown object are kept for a later attempt, once further
  // declarations may have been read.
  ASSERT_EQ(later_formula.size(), 1u);
  ASSERT_EQ(later_object.size(), 1u);
  EXPECT_EQ(later_object[0]->name, "K");
}

TEST(Resolution, ObjectDeclaredAfterInit) {
  resetFrontEnd();
  ASSERT_EQ(parse_text(domain_text("(:action A)"), false), 0);
  // The second parse keeps the tables, so P is known from the domain. O1 is used before its
  // declaration, yet must be resolved without a message and without a call of rescue_later.
  Captured c = parse_text_captured("(define (problem pr) (:init (p o1)) (:objects o0 o1) (:goal (p o0)))", false);
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "");
  // Objects are numbered from 1 in the order declared: O0 is 1 and O1 is 2. The initial situation
  // is a list, so its atom lies one level deeper than that of the goal.
  EXPECT_EQ(initialSituation->formula->atomic.args->id, 2);
  EXPECT_EQ(goalSituation->atomic.args->id, 1);
}

TEST(Instantiation, BuildInstantiation) {
  resetFrontEnd();
  idList_t* vars = type_list({"?A", "?B"});
  idList_t* args = type_list({"X", "Y", "Z"});
  testing::internal::CaptureStdout();
  // With two variables and three values the message is printed, but the pairs that exist are still
  // built: ?A with X and ?B with Y, while Z is left over.
  instantiation_t* inst = buildInstantiation(vars, args);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "parse(buildInstantiation): wrong number or arguments\n");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->val->name, "X");
  ASSERT_NE(inst->next, nullptr);
  EXPECT_EQ(inst->next->val->name, "Y");
  EXPECT_EQ(inst->next->next, nullptr);
  testing::internal::CaptureStdout();
  // Two empty lists are of equal length, so the result is null and there is no message.
  EXPECT_EQ(buildInstantiation(nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Parses the domain text and the problem text in the given order, then runs
// what the driver runs after both files.
void parse_pair(const std::string& domain, const std::string& problem, bool problem_first) {
  // Emptied once here, because both parses below pass false to share the tables.
  resetFrontEnd();
  // With the problem first, its predicates are not yet declared and messages are printed; they are
  // expected and dropped.
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse_text(problem_first ? problem : domain, false), 0);
  EXPECT_EQ(parse_text(problem_first ? domain : problem, false), 0);
  // Both calls need the two files to be read: a name may be declared in the second file, and the
  // quantifiers range over the problem's objects.
  rescue_later();
  expandSchemaEffects();
  testing::internal::GetCapturedStdout();
}

// The instances come with the last object first, so for o1 and o2 the nested quantifiers give
// R(O2,O2), R(O2,O1), R(O1,O2), R(O1,O1). Where no object has the variable's type the effect list
// holds a null element, shown as "[null]".
TEST(Instantiation, EffectQuantifiersRangeOverTheProblemObjects) {
  struct Case {
    // Pasted after "(:objects ". A text such as "k - t) (:objects o1 o2" closes that list and
    // opens a second one, because typed names cannot be followed by untyped ones in the same list.
    const char* objects;
    const char* effect;
    // Compared as text with the output of `show`, so the order of the instances and the nesting of
    // the lists count too.
    const char* expanded;
  } cases[] = {
      {"o1 o2 - t", "(forall (?x - t) (p ?x))", "[[P(O2), P(O1)]]"},
      // An untyped variable, or one of the root type, ranges over every
      // object, typed or not.
      {"k - t) (:objects o1 o2", "(forall (?x) (p ?x))", "[[P(O2), P(O1), P(K)]]"},
      {"k - t) (:objects o1 o2", "(forall (?x - object) (p ?x))", "[[P(O2), P(O1), P(K)]]"},
      {"k - t) (:objects o1 o2", "(forall (?x - (either t object)) (p ?x))", "[[P(O2), P(O1), P(K)]]"},
      // Conditional effects are instantiated too.
      {"o1 o2", "(forall (?x) (when (p ?x) (and (q ?x) (a))))",
       "[[when{P(O2) => [A(), Q(O2)]}, when{P(O1) => [A(), Q(O1)]}]]"},
      {"o1 o2", "(forall (?x) (forall (?y) (r ?x ?y)))", "[[R(O2,O2), R(O2,O1), R(O1,O2), R(O1,O1)]]"},
      {"o1 o2", "(and (a) (forall (?x) (not (p ?x))))", "[[-P(O2), -P(O1), A()]]"},
      {"o1 o2", "(when (forall (?x) (p ?x)) (a))", "[[when{and[P(O2), P(O1)] => [A()]}]]"},
      {"o1 o2", "((a)) ((forall (?x) (p ?x))) ()", "[[A()], [P(O2), P(O1)], [()]]"},
      {"o1", "(forall (?x - t) (p ?x))", "[null]"},
  };
  for (const Case& c : cases) {
    const std::string domain = domain_text(std::string("(:action A :effect ") + c.effect + ")",
                                           "(:requirements :strips) (:types t - object)"
                                           " (:predicates (a) (p ?x) (q ?x) (r ?x ?y))");
    const std::string problem =
        std::string("(define (problem pr) (:objects ") + c.objects + ") (:init (a)) (:goal (a)))";
    for (bool problem_first : {false, true}) {
      parse_pair(domain, problem, problem_first);
      schema_t* s = find_schema("A");
      EXPECT_EQ(show(s->effect), c.expanded) << c.effect << (problem_first ? " problem first" : " domain first");
    }
  }
}

TEST(Instantiation, InstancesCarryObjectNumbers) {
  parse_pair(domain_text("(:action A :parameters (?y) :effect (forall (?x) (when (p ?x) (r ?x ?y))))"),
             "(define (problem pr) (:objects o1 o2) (:init (a)) (:goal (a)))", false);
  // Goes through the list of effects and the list of instances to the first instance, which is the
  // one for O2.
  formula_t* first = find_schema("A")->effect->formula->formula;
  ASSERT_EQ(first->type, F_WHEN);
  // The number must be replaced along with the name; a copy that kept the id of ?X would look
  // right when shown but refer to another object.
  EXPECT_EQ(first->formula->atomic.args->id, objects["O2"]->id);
  EXPECT_EQ(first->formula->atomic.id, predicates["P"]->atomic.id);
  formula_t* r = first->effect->formula;
  EXPECT_EQ(r->atomic.args->id, objects["O2"]->id);
  // Only the quantified variable is replaced. ?Y belongs to the action and keeps its name and its
  // position 1.
  EXPECT_EQ(r->atomic.args->next->name, "?Y");
  EXPECT_EQ(r->atomic.args->next->id, 1);
}

TEST(Instantiation, CopyReplaceSubstitutesEverywhere) {
  ASSERT_EQ(parse_text(domain_text("(:action A :parameters (?v) :effect (and (:set (p ?v) (q ?v)) (when (p ?v) (q ?v))))")), 0);
  idList_t* var = type_list({"?V"});
  idList_t* val = type_list({"K"});
  // An arbitrary number that differs from the position 1 of ?V, so the check on the copy shows
  // that the id comes from the value.
  val->id = 7;
  instantiation_t binding{var, val, nullptr};
  formula_t* effect = find_schema("A")->effect->formula;
  formula_t* copy = copyReplaceFormula(effect, &binding);
  EXPECT_EQ(show(copy), "[when{P(K) => [Q(K)]}, set{P(K); Q(K)}]");
  // The first element of the copied list is the conditional effect, and its formula is the
  // condition P(K).
  EXPECT_EQ(copy->formula->formula->atomic.args->id, 7);
  // The source tree must be unchanged, since a quantifier's body is copied once for each object.
  EXPECT_EQ(show(effect), "[when{P(?V) => [Q(?V)]}, set{P(?V); Q(?V)}]");
  // Kinds without names are shared, not copied.
  formula_t* empty = new_formula(F_EMPTY);
  EXPECT_EQ(copyReplaceFormula(empty, &binding), empty);
}

TEST(Instantiation, UnfoldAndLinearizeMessages) {
  resetFrontEnd();
  testing::internal::CaptureStdout();
  formula_t* certainty = new_formula(F_CERTAINTY);
  EXPECT_EQ(unfoldQuantifiers(certainty), certainty);
  // Starts as non-null so that the reset to null by linearizeEffect can be seen; the function
  // takes it by reference.
  formula_t* tail = certainty;
  EXPECT_EQ(linearizeEffect(new_formula(F_OR), tail), nullptr);
  EXPECT_EQ(tail, nullptr);
  // A null effect also gives null but prints nothing, so the expected output has just one line
  // from linearizeEffect.
  EXPECT_EQ(linearizeEffect(nullptr, tail), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "parse(unfoldQuantifiers): unexpected formula type 9\n"
            "parse(linearizeEffect): unexpected formula type 3\n");
}

TEST(Instantiation, PredicateDeclarationInstancesInReverseOrder) {
  ASSERT_EQ(parse_text(domain_text("(:action A)", "(:requirements :typing) (:types t) (:constants a b - t)"
                                                  " (:predicates (p ?x - t))")),
            0);
  // The declaration itself serves as the formula to instantiate and its typed parameter as the
  // variable, so the constants A and B of type T give one atom each.
  formula_t* decl = predicates["P"];
  formula_t* list = instantiateFormula(decl, decl->atomic.args, nullptr, nullptr);
  EXPECT_EQ(show(list), "[P(B), P(A)]");
}

TEST(CandidateLists, TypedAndUntypedParameters) {
  resetFrontEnd();
  ASSERT_EQ(parse_text(domain_text("(:action A :parameters (?x - t)) (:action B :parameters (?z - u)) (:action C :parameters (?y ?w))",
                                   "(:requirements :typing) (:types tsub - t t u - object)"
                                   " (:predicates (p ?x))"),
                       false),
            0);
  ASSERT_EQ(parse_text("(define (problem pr) (:objects d1 - tsub b1 - t a1 - u) (:init (p a1)) (:goal (p a1)))", false),
            0);
  // A second problem adds an untyped object to those already there. C1 then fits the untyped
  // parameters of C but neither T nor U.
  ASSERT_EQ(parse_text("(define (problem pr2) (:objects c1) (:init (p a1)) (:goal (p a1)))", false), 0);
  testing::internal::CaptureStdout();
  generateVarsAndValues();
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("using types"), std::string::npos);
  const int a1 = objects["A1"]->id, b1 = objects["B1"]->id, c1 = objects["C1"]->id, d1 = objects["D1"]->id;
  // The candidate list of parameter p of schema s is at s + p * n. With 3 schemas and 2 parameters
  // at most there are 6 lists, and the second parameter of C is at 2 + 1 * 3 = 5.
  const int n = _low_numberSchema;
  ASSERT_EQ(n, 3);
  ASSERT_EQ(maxParameters, 2);
  // A row has one place more than the largest number of parameters and is filled up with zeros, so
  // it ends in a 0 even for C, which has two.
  EXPECT_EQ(_low_vars[0], (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(_low_vars[2], (std::vector<int>{1, 2, 0}));
  ASSERT_EQ(_low_values.size(), 6u);
  // B1 has type T itself and D1 has its subtype TSUB; A1 is a U and is left out. The lists are
  // ordered by object name, not by declaration, where D1 came first, and a 0 ends them.
  EXPECT_EQ(_low_values[0 + 0 * n], (std::vector<int>{b1, d1, 0}));
  // A has no second parameter, so its list holds only the closing 0.
  EXPECT_EQ(_low_values[0 + 1 * n], (std::vector<int>{0}));
  EXPECT_EQ(_low_values[1 + 0 * n], (std::vector<int>{a1, 0}));
  EXPECT_EQ(_low_values[2 + 0 * n], (std::vector<int>{a1, b1, c1, d1, 0}));
  EXPECT_EQ(_low_values[2 + 1 * n], (std::vector<int>{a1, b1, c1, d1, 0}));
}

TEST(CandidateLists, TypingWarningOncePerTypedParameter) {
  struct Case {
    const char* requirements;
    // The four typed parameters are ?x, ?y and ?z of A and ?w of B; in "?x ?y - t" the type
    // applies to both names.
    size_t warnings;
  } cases[] = {{":equality", 4}, {":strips", 0}, {":typing", 0}, {":conditional-effects", 4}};
  for (const Case& c : cases) {
    resetFrontEnd();
    testing::internal::CaptureStdout();
    parse_text(domain_text("(:action A :parameters (?x ?y - t ?z - t)) (:action B :parameters (?w - t))",
                           std::string("(:requirements ") + c.requirements + ") (:types t) (:predicates (p))"),
               false);
    parse_text("(define (problem pr) (:objects o - t) (:init (p)) (:goal (p)))", false);
    rescue_later();
    expandSchemaEffects();
    // Drops what parsing and expansion printed, so that only the output of generateVarsAndValues
    // is counted below.
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    generateVarsAndValues();
    std::string out = testing::internal::GetCapturedStdout();
    size_t count = 0;
    for (const std::string& line : lines_of(out))
      if (line == "parser(generateVarsAndValues): using types without :typing requirements.") ++count;
    EXPECT_EQ(count, c.warnings) << c.requirements;
  }
}

}  // namespace
