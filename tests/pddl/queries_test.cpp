// Formula queries: atoms and literals of formulas, the clauses of the initial
// situation, and the instances of schemas, on hand-built parse trees.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "base/options.h"
#include "grounding/tree_builder.h"
#include "model/atom_renumbering.h"
#include "model/operator_instances.h"
#include "model/planner.h"
#include "support/run_end.h"

namespace {

using tb::atom;
using tb::conj;
using tb::list;
using tb::node;
using tb::obj;
using tb::var;

// Numbering starts at 1 to match the position of each name in the list SetUp gives to tb::names,
// so P is 1 and E is 7. The order here and the order there have to change together. Objects follow
// the same rule: O1 is 1 and O2 is 2.
enum { P = 1, Q, A, B, C, D, E };

class Queries : public ::testing::Test {
 protected:
  // Atom numbers are shared state that starts again at 1 for each test. Several expectations below
  // are literal codes or counts, so they hold only after this reset and depend on the order in
  // which a test first meets its atoms.
  void SetUp() override {
    tb::reset_atoms();
    tb::names({"P", "Q", "A", "B", "C", "D", "E"}, {"O1", "O2"});
    // Tests below compare captured standard output with exact strings, so trace output would break
    // them.
    options.trace.verbose = 0;
  }
  // Atom number of a ground atom (entered if new).
  static int num(int pred, std::initializer_list<idList_t*> args = {}) { return atomId(atom(pred, "X", args), nullptr); }
};

// The capture covers the whole process's standard output, and only one can be active at a time, so
// calls must not be nested. An expectation that fails inside f prints its report into the returned
// string.
std::string capture(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// The third argument selects the sign: 0 gathers atoms that occur plainly, 1 those under a
// negation. Both calls store the bare atom number, so the negated Q appears as num(Q) and not as a
// negative number.
TEST_F(Queries, FormulaAtomsByPhase) {
  formula_t* f = conj({atom(P, "P"), atom(Q, "Q", {}, true)});
  std::set<int> pos, neg, all;
  formulaAtomsPos(f, nullptr, 0, pos);
  formulaAtomsPos(f, nullptr, 1, neg);
  formulaAtoms(f, nullptr, all);
  EXPECT_EQ(pos, std::set<int>{num(P)});
  EXPECT_EQ(neg, std::set<int>{num(Q)});
  EXPECT_EQ(all, (std::set<int>{num(P), num(Q)}));
}

TEST_F(Queries, CollectFormulaAtomsCodesAndKinds) {
  // (and (p O1) (or (not (q)) (a)) (unknown (b)) (oneof (c)) (= O1 O1) (not (and (d))))
  formula_t* f = conj({atom(P, "P", {obj("O1", 1)}), node(F_OR, list({atom(Q, "Q", {}, true), atom(A, "A")})),
                       node(F_UNKNOWN, atom(B, "B")), node(F_ONEOF, list({atom(C, "C")})),
                       tb::equality(obj("O1", 1), obj("O1", 1)), node(F_NOT, conj({atom(D, "D")}))});
  // A code is twice the atom number, plus one when the literal is negated. Q is atom 2 and
  // negated, which gives 5, while C is atom 5 and plain, which gives 10.
  std::vector<int> codes;
  std::string out = capture([&] { collectFormulaAtoms(f, nullptr, codes); });
  // The negated conjunction is reported and skipped, and the walk still returns the other codes. D
  // therefore gets no number, which the count of 5 below confirms. The equality adds neither a
  // code nor an atom.
  EXPECT_EQ(out, "parser(collectFormulaAtoms): unexpected formula type 4\n");
  // Numbered in the order met: (P O1) 1, Q 2, A 3, B 4, C 5.
  EXPECT_EQ(codes, (std::vector<int>{2, 5, 6, 8, 10}));
  EXPECT_EQ(numberAtoms, 5);
}

TEST_F(Queries, InitialSituationSplit) {
  // (and (p) (oneof (a) (b)) (or (c) (not (d))) (unknown (e)))
  formula_t* init = list({conj({atom(P, "P"), node(F_ONEOF, list({atom(A, "A"), atom(B, "B")})),
                               node(F_OR, list({atom(C, "C"), atom(D, "D", {}, true)})),
                               node(F_UNKNOWN, atom(E, "E"))})});
  // Clauses hold signed atom numbers, unlike the doubled codes above: a negated D is stored as
  // -num(D). Plain members of the conjunction go to the literal set, while oneof and or each fill
  // their own list.
  clauses c_or, c_oneof;
  std::set<int> lits;
  getCNF(init, c_or, c_oneof, lits, true);
  EXPECT_EQ(lits, std::set<int>{num(P)});
  EXPECT_EQ(c_oneof, (clauses{{num(A), num(B)}}));
  EXPECT_EQ(c_or, (clauses{{num(C), -num(D)}}));
  // E is never looked up by the split.
  EXPECT_EQ(numberAtoms, 5);
}

// A conjunction inside a oneof is reported as type 2 and left out, but the clause itself survives
// with its remaining member. Here it shrinks to the single literal C, which is not moved to the
// set of certain literals.
TEST_F(Queries, OneofWithNonLiteralMember) {
  formula_t* init = node(F_ONEOF, list({conj({atom(A, "A"), atom(B, "B")}), atom(C, "C")}));
  clauses c_or, c_oneof;
  std::set<int> lits;
  std::string out = capture([&] { getCNF(init, c_or, c_oneof, lits, true); });
  EXPECT_EQ(out, "parser(collectConjFormulaAtoms): unexpected formula type 2\n");
  EXPECT_EQ(c_oneof, (clauses{{num(C)}}));
  EXPECT_TRUE(c_or.empty());
  EXPECT_TRUE(lits.empty());
}

// Despite its name, collectPlainFormulaPosAtoms keeps literals of both signs, with negated ones as
// negative numbers. Members of oneof, or and unknown are left out, and so is the atom under the
// negated conjunction.
TEST_F(Queries, PlainPositiveAndCertainLiterals) {
  formula_t* init = list({atom(P, "P"), atom(Q, "Q", {}, true), node(F_ONEOF, list({atom(A, "A"), atom(B, "B")})),
                          node(F_OR, list({atom(C, "C")})), node(F_UNKNOWN, atom(D, "D")),
                          node(F_NOT, conj({atom(E, "E")}))});
  std::set<int> pos;
  collectPlainFormulaPosAtoms(init, pos);
  EXPECT_EQ(pos, (std::set<int>{num(P), -num(Q)}));

  // The negated conjunction that the previous call passed over ends the run in this collector.
  formula_t* certain = list({atom(P, "P"), node(F_NOT, conj({atom(E, "E")}))});
  EXPECT_EXIT(
      as_process([&] {
        // EXPECT_EXIT matches its pattern against standard error only. Pointing standard output
        // there first makes messages printed to either stream visible to the match.
        dup2(2, 1);
        std::set<int> s;
        collectPlainFormulaCertainAtoms(certain, s);
      }),
      ::testing::ExitedWithCode(1), "parser\\(collectPlainFormulaCertainAtoms\\): not of a non atomic formula");
}

TEST_F(Queries, GroundQueriesThatStopTheRun) {
  formula_t* eq = tb::equality(obj("O1", 1), obj("O2", 2));
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        getSimpleFormula(eq);
      }),
      ::testing::ExitedWithCode(1), "parse\\(getSimpleFormula\\): unexpected formula type 1");
  // The unsupported node sits inside a list, so the stop comes from the walk over the members and
  // not from a check of the outermost node.
  formula_t* forall = node(F_FORALL, atom(P, "P"));
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        clauses a;
        clauses b;
        std::set<int> l;
        getCNF(list({forall}), a, b, l, true);
      }),
      ::testing::ExitedWithCode(1), "parse\\(getCNF\\): unexpected formula type 5");
  // The type in the message is 2, the conjunction around this oneof, so the run ends before the
  // oneof itself is looked at.
  formula_t* nested = node(F_ONEOF, list({atom(A, "A")}));
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        clauses a;
        clauses b;
        std::set<int> l;
        getDISJUNCTION(list({conj({nested})}), a, b, l, true);
      }),
      ::testing::ExitedWithCode(1), "parse\\(getDISJUNCTION\\): unexpected formula type 2");
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        clauses a;
        clauses b;
        std::set<int> l;
        getDISJUNCTION(node(F_OR, list({atom(A, "A")})), a, b, l, false);
      }),
      ::testing::ExitedWithCode(1), "parse\\(getDISJUNCTION\\): unexpected formula type 3");
}

// A walk that called itself once per cell would need 200000 nested frames here and could exhaust
// the stack. The list is checked bare and under a conjunction, because formulaAtoms and getCNF
// each have their own walk.
TEST_F(Queries, LongListsDoNotRecurse) {
  const int n = 200000;
  formula_t* head = nullptr;
  for (int i = 0; i < n; ++i) {
    formula_t* cell = new_formula(F_LIST);
    cell->formula = atom(P, "P");
    // Putting each cell in front keeps the building linear, and the order does not matter because
    // every cell holds the same atom.
    cell->next = head;
    head = cell;
  }
  std::set<int> all;
  // An empty conjunction must be accepted and add nothing, since the set is expected to hold P
  // alone after the next call.
  formulaAtoms(conj({}), nullptr, all);
  formulaAtoms(head, nullptr, all);
  EXPECT_EQ(all, std::set<int>{num(P)});
  clauses a, b;
  std::set<int> l;
  getCNF(node(F_AND, head), a, b, l, true);
  EXPECT_EQ(l, std::set<int>{num(P)});
}

TEST_F(Queries, PreconditionsReadAsConjunctions) {
  // The or is reported and skipped without numbering Q, so A becomes atom 2. Negated, its code is
  // 2 * 2 + 1 = 5.
  formula_t* prec = conj({atom(P, "P"), node(F_OR, list({atom(Q, "Q")})), node(F_NOT, atom(A, "A", {}, true))});
  std::vector<int> codes;
  std::string out = capture([&] { collectPlainFormulaAtoms(prec, nullptr, codes); });
  EXPECT_EQ(out, "parser(collectPlainFormulaAtoms): unexpected formula type 3\n");
  // A kind 4 over an atom keeps the atom's own sign.
  EXPECT_EQ(codes, (std::vector<int>{2, 5}));
  // Over an atom this node is accepted, but over a conjunction it ends the run, where
  // collectFormulaAtoms only prints a message and goes on.
  formula_t* bad = node(F_NOT, conj({atom(P, "P")}));
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        std::vector<int> c;
        collectPlainFormulaAtoms(bad, nullptr, c);
      }),
      ::testing::ExitedWithCode(1), "parser\\(collectPlainFormulaAtoms\\): not of a non atomic formula");
}

TEST_F(Queries, UnboundVariablesLeaveAtomsOut) {
  formula_t* f = atom(P, "P", {var("?x", 1), var("?y", 2)});
  // A variable's position is its index in this array, so ?x reads params[1], which is object 2. A
  // 0 marks a parameter with no object yet, and -1 ends the list.
  int params[ATOM_KEY_SIZE] = {1, 2, 0, -1};
  EXPECT_EQ(atomId(f, params), -1);
  // The failed lookup must not use up a number, which is why the completed atom below is number 1.
  EXPECT_EQ(numberAtoms, 0);
  params[2] = 1;
  EXPECT_EQ(atomId(f, params), 1);
  EXPECT_EQ(atomByNumber(1)->name, "(P O2 O1)");
}

// Position 0 means the variable belongs to no parameter. That is an error and not an unbound
// variable: the run stops although params[0] holds a value, where an unbound parameter only gives
// -1.
TEST_F(Queries, VariableOutOfScopeStopsTheRun) {
  formula_t* f = atom(P, "P", {var("?z", 0)});
  int params[ATOM_KEY_SIZE] = {1, 2, -1};
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        atomId(f, params);
      }),
      ::testing::ExitedWithCode(1), "ERROR: variable \\?z is not a parameter in scope in \\(P \\?z\\)");
}

TEST_F(Queries, OperatorAtomsOnABinding) {
  // (act ?x ?y): pre (and (p ?x) (not (q ?y)) (not (= ?x ?y)))
  //              eff (and (a ?x) (not (b ?y)) (when (and (c ?x) (not (d))) (e)))
  schema_t* s = tb::schema(
      "act", {"?x", "?y"},
      conj({atom(P, "P", {var("?x", 1)}), atom(Q, "Q", {var("?y", 2)}, true),
            tb::equality(var("?x", 1), var("?y", 2), true)}),
      {atom(A, "A", {var("?x", 1)}), atom(B, "B", {var("?y", 2)}, true),
       tb::when(conj({atom(C, "C", {var("?x", 1)}), atom(D, "D", {}, true)}), {atom(E, "E")})});
  // Both variables are bound to O1 here, so the inequality in the precondition fails and the
  // binding is rejected.
  int same[ATOM_KEY_SIZE] = {1, 1, 1, -1};
  int diff[ATOM_KEY_SIZE] = {1, 1, 2, -1};
  int partial[ATOM_KEY_SIZE] = {1, 1, 0, -1};
  std::set<int> prec, add, del, neg, conds;

  EXPECT_FALSE(operatorAtoms(s, same, prec, add, del, nullptr, nullptr, nullptr));

  // Only prec is cleared. The check below that del is empty therefore also shows that the rejected
  // binding left no delete effect behind.
  prec.clear();
  // With ?y unbound, the inequality does not reject the binding, and the atoms naming ?y are left
  // out of neg and del.
  EXPECT_TRUE(operatorAtoms(s, partial, prec, add, del, nullptr, &neg, &conds));
  EXPECT_EQ(prec, std::set<int>{num(P, {obj("O1", 1)})});
  // E is added although it stands under a when: operatorAtoms merges conditional effects with the
  // others and returns their conditions separately, as signed numbers, in conds.
  EXPECT_EQ(add, (std::set<int>{num(A, {obj("O1", 1)}), num(E)}));
  EXPECT_TRUE(del.empty());
  EXPECT_TRUE(neg.empty());
  EXPECT_EQ(conds, (std::set<int>{-num(D), num(C, {obj("O1", 1)})}));

  prec.clear(), add.clear(), del.clear(), neg.clear(), conds.clear();
  int qo2 = num(Q, {obj("O2", 2)});
  std::set<int> reachable = {num(P, {obj("O1", 1)})};
  // The odd starting value shows that a successful call writes 0 itself and does not merely leave
  // the variable alone.
  int pruned = -5;
  // The negated precondition on (Q O2) passes because that atom is not in reachable. The condition
  // (C O1) is not reachable either, yet E still appears in add, so this set does not filter
  // conditional effects.
  EXPECT_TRUE(operatorAtoms(s, diff, prec, add, del, &reachable, &neg, &conds, &pruned));
  EXPECT_EQ(pruned, 0);
  EXPECT_EQ(neg, std::set<int>{qo2});
  EXPECT_EQ(add, (std::set<int>{num(A, {obj("O1", 1)}), num(E)}));
  EXPECT_EQ(del, std::set<int>{num(B, {obj("O2", 2)})});

  // Once (Q O2) is reachable its negation no longer counts as satisfied, so the same binding is
  // refused and pruned names the atom responsible.
  reachable.insert(qo2);
  EXPECT_FALSE(operatorAtoms(s, diff, prec, add, del, &reachable, &neg, &conds, &pruned));
  EXPECT_EQ(pruned, qo2);
}

TEST_F(Queries, EqualityWithObjects) {
  // (= ?x O2) holds only when ?x is O2.
  schema_t* s = tb::schema("eq", {"?x"}, tb::equality(var("?x", 1), obj("O2", 2)), {atom(P, "P")});
  std::set<int> prec, add, del;
  int o1[ATOM_KEY_SIZE] = {1, 1, -1};
  int o2[ATOM_KEY_SIZE] = {1, 2, -1};
  EXPECT_FALSE(operatorAtoms(s, o1, prec, add, del, nullptr, nullptr, nullptr));
  EXPECT_TRUE(operatorAtoms(s, o2, prec, add, del, nullptr, nullptr, nullptr));
}

TEST_F(Queries, SchemaWithoutEffects) {
  // An empty effect is reported, but operatorAtoms still accepts the binding. The test NothingToDo
  // has operatorAtomsWhen refuse a similar schema.
  schema_t* s = tb::schema("noop", {}, atom(P, "P"), {new_formula(F_EMPTY)});
  std::set<int> prec, add, del;
  int params[ATOM_KEY_SIZE] = {1, -1};
  std::string out = capture([&] { EXPECT_TRUE(operatorAtoms(s, params, prec, add, del, nullptr, nullptr, nullptr)); });
  EXPECT_EQ(out, "parse(collectEffectAtoms): unexpected formula type 8\n");
}

TEST_F(Queries, AssignmentEffectsStopTheRun) {
  // This node uses both of its links, literal for the target and formula for the value. Both
  // operatorAtoms and operatorAtomsWhen have to stop on it, with the schema's name in the message.
  formula_t* set = new_formula(F_SET);
  set->literal = atom(P, "P");
  set->formula = atom(Q, "Q");
  schema_t* s = tb::schema("assign", {}, nullptr, {set});
  int params[ATOM_KEY_SIZE] = {1, -1};
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        std::set<int> prec;
        std::set<int> add;
        std::set<int> del;
        operatorAtoms(s, params, prec, add, del, nullptr, nullptr, nullptr);
      }),
      ::testing::ExitedWithCode(1), "assignment effects.*not supported.*assign");
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        Act act;
        operatorAtomsWhen(s, params, act, nullptr, {}, nullptr);
      }),
      ::testing::ExitedWithCode(1), "assignment effects.*not supported.*assign");
}

class ActionRecords : public Queries {
 protected:
  void SetUp() override {
    Queries::SetUp();
    // The order fixes the numbers: p is 1, q is 2, a is 3, b is 4 and c is 5. The base SetUp has
    // to run first, because it resets the atom table.
    p = num(P), q = num(Q), a = num(A), b = num(B), c = num(C);
    // Atom numbers start at 1, so the table needs one slot more than there are atoms. Shifting
    // each number by 10 makes a literal that skipped the mapping show up as a mismatch.
    r2a.reset(numberAtoms + 1);
    for (int i = 1; i <= numberAtoms; ++i) r2a.set(i, 10 + i);
    act.index = 7;
  }
  int p = 0, q = 0, a = 0, b = 0, c = 0;
  AtomRenumbering r2a;
  Act act;
  int params[ATOM_KEY_SIZE] = {1, -1};
};

TEST_F(ActionRecords, PreconditionsAndEffectsMapped) {
  schema_t* s = tb::schema("s", {}, conj({atom(P, "P"), atom(Q, "Q")}),
                           {atom(A, "A"), atom(B, "B", {}, true), tb::when(atom(C, "C"), {atom(P, "P", {}, true)})});
  // Q is listed as static as well as reachable, so it is dropped from the precondition and only P
  // remains, as 11.
  std::set<int> reachable = {p, q, c}, spa = {q};
  EXPECT_TRUE(operatorAtomsWhen(s, params, act, &r2a, reachable, &spa));
  EXPECT_EQ(act.prec, std::set<int>{10 + p});
  EXPECT_EQ(act.eff, (std::set<int>{-(10 + b), 10 + a}));
  ASSERT_EQ(act.conds.size(), 1u);
  EXPECT_EQ(act.conds[0].prec, std::set<int>{10 + c});
  EXPECT_EQ(act.conds[0].eff, std::set<int>{-(10 + p)});
  // The record of a conditional effect carries the index of its action, set to 7 in SetUp.
  EXPECT_EQ(act.conds[0].father, 7u);
}

TEST_F(ActionRecords, StaticConditionFoldsIntoUnconditionalEffects) {
  schema_t* s = tb::schema("s", {}, nullptr, {tb::when(atom(C, "C"), {atom(A, "A")})});
  std::set<int> reachable = {c}, spa = {c};
  // A condition that is static always holds, so its effect joins the unconditional ones as 13 and
  // no conditional record is made.
  EXPECT_TRUE(operatorAtomsWhen(s, params, act, &r2a, reachable, &spa));
  EXPECT_EQ(act.eff, std::set<int>{10 + a});
  EXPECT_EQ(act.conds.size(), 0u);
}

TEST_F(ActionRecords, UnreachableConditionIsDropped) {
  schema_t* s = tb::schema("s", {}, nullptr, {tb::when(atom(C, "C"), {atom(A, "A")})});
  // Without C in the reachable set the condition can never hold. Dropping this effect leaves the
  // action with none, and the call returns false.
  EXPECT_FALSE(operatorAtomsWhen(s, params, act, &r2a, {}, nullptr));
  EXPECT_TRUE(act.eff.empty());
  EXPECT_EQ(act.conds.size(), 0u);
}

TEST_F(ActionRecords, NegatedConditionOnAStaticAtomIsDropped) {
  schema_t* s = tb::schema("s", {}, nullptr,
                           {tb::when(atom(C, "C", {}, true), {atom(A, "A")}), tb::when(atom(B, "B", {}, true), {atom(Q, "Q")})});
  // C is static, so its negation never holds and that effect goes. B is reachable but not static,
  // so its negation stays as -4. Negated conditions of this kind are accepted here, while negated
  // preconditions of the same kind stop the run.
  std::set<int> reachable = {b, c}, spa = {c};
  EXPECT_TRUE(operatorAtomsWhen(s, params, act, nullptr, reachable, &spa));
  ASSERT_EQ(act.conds.size(), 1u);
  EXPECT_EQ(act.conds[0].prec, std::set<int>{-b});
  EXPECT_EQ(act.conds[0].eff, std::set<int>{q});
}

TEST_F(ActionRecords, EqualConditionsMerge) {
  schema_t* s = tb::schema("s", {}, nullptr,
                           {tb::when(atom(C, "C"), {atom(A, "A")}), tb::when(atom(C, "C"), {atom(B, "B")})});
  // Both effects depend on the same condition set, so they share one record whose effects are 3
  // and 4.
  std::set<int> reachable = {c};
  EXPECT_TRUE(operatorAtomsWhen(s, params, act, nullptr, reachable, nullptr));
  ASSERT_EQ(act.conds.size(), 1u);
  EXPECT_EQ(act.conds[0].eff, (std::set<int>{a, b}));
}

TEST_F(ActionRecords, NegatedPreconditions) {
  schema_t* s = tb::schema("s", {}, atom(P, "P", {}, true), {atom(A, "A")});
  // On a static true atom: never applicable.
  std::set<int> reachable = {p}, spa = {p};
  EXPECT_FALSE(operatorAtomsWhen(s, params, act, &r2a, reachable, &spa));
  // On an unreachable atom: always true, dropped.
  EXPECT_TRUE(operatorAtomsWhen(s, params, act, &r2a, {}, nullptr));
  EXPECT_TRUE(act.prec.empty());
  // On a reachable atom that is not static: the run stops.
  EXPECT_EXIT(as_process([&] { operatorAtomsWhen(s, params, act, &r2a, reachable, nullptr); }), ::testing::ExitedWithCode(1),
              "^FATAL ERROR: Non-static negative preconditions not supported. Final check\n"
              "Option -npre translates them: each one is then required as known false\n$");
  // Unless -npre keeps it, mapped like any precondition literal.
  options.input.negative_preconditions = true;
  EXPECT_TRUE(operatorAtomsWhen(s, params, act, &r2a, reachable, nullptr));
  // SetUp does not restore this option, so leaving it set would change the outcome of tests that
  // run later in the same process.
  options.input.negative_preconditions = false;
  EXPECT_EQ(act.prec, std::set<int>{-(10 + p)});
}

TEST_F(ActionRecords, UncondEffectsThroughConjunction) {
  // The conjunction is walked through with a notice, and the when is skipped, so B yields no code.
  // A is atom 3, giving 6.
  formula_t* effects = list({conj({atom(A, "A")}), tb::when(atom(C, "C"), {atom(B, "B")})});
  std::vector<int> codes;
  std::string out = capture([&] { collectUncondEffectAtoms(effects, params, codes); });
  EXPECT_EQ(out, "CHECK: pass through AND in collectEffectAtoms\n");
  EXPECT_EQ(codes, std::vector<int>{2 * a});
}

// Two collectors walk the effects, one for unconditional and one for conditional ones, and each
// reports the empty node. A satisfied precondition alone does not make the action worth keeping.
TEST_F(ActionRecords, NothingToDo) {
  schema_t* s = tb::schema("s", {}, atom(P, "P"), {new_formula(F_EMPTY)});
  std::string out = capture([&] { EXPECT_FALSE(operatorAtomsWhen(s, params, act, &r2a, {p}, nullptr)); });
  EXPECT_EQ(out,
            "parse(collectEffectAtoms): unexpected formula type 8\n"
            "parse(collectCondEffectAtoms): unexpected formula type 8\n");
}

}  // namespace

// Negative numbers are skipped, also when they come first.
TEST(AtomMarks, MarksTheNonNegativeNumbersOfEitherForm) {
  const std::set<int> tree{-3, 0, 2, 5};
  const std::vector<int> list{-3, 0, 2, 5};
  // Both constructors have to give the same answers. The probes include -3, which is in the input
  // but never marked, gaps such as 1 and 3, and 6, which lies beyond the largest number.
  for (const AtomMarks& marks : {AtomMarks(tree), AtomMarks(list)}) {
    for (int a : {0, 2, 5}) EXPECT_TRUE(marks(a)) << a;
    for (int a : {-3, 1, 3, 6}) EXPECT_FALSE(marks(a)) << a;
  }
  // With no non-negative number in the input nothing is marked, so even a query for 0 must answer
  // false.
  EXPECT_FALSE(AtomMarks(std::vector<int>{-2, -1})(0));
  EXPECT_FALSE(AtomMarks(std::set<int>{})(0));
}
