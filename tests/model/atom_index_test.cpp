// In-process checks of the atom indexes and the static-structure tests over
// hand-built ground actions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/options.h"
#include "grounding/reachability.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "support/model_tables.h"

namespace {

// Atoms 3.. are p1, p2, ...; the caller adds actions and calls finish().
class AtomIndex : public testing::Test {
 protected:
  // An atom's number is its position in this list, so atom 3 is named P3 and the last is P8. The
  // first three slots are taken by fixed names.
  void SetUp() override {
    std::vector<std::string> names = {"ERROR", "FALSE", "FOO"};
    for (int i = 3; i <= 8; ++i) names.push_back(std::string("P").append(std::to_string(i)));
    start_instance(names);
  }

  // The index is taken from the current size so that it matches the position, which
  // finishInstanceDB() insists on. Use the returned reference before adding another action, as the
  // tests here do, because growing the container may invalidate it.
  Act& add_action(std::set<int> prec = {}, std::set<int> eff = {}) {
    Act a;
    a.index = actions.size();
    a.name = "A";
    a.name += std::to_string(a.index);
    a.prec = std::move(prec);
    a.eff = std::move(eff);
    actions.push_back(a);
    return actions.back();
  }

  // Passing used = false adds a disabled effect, which stays in the action but must be left out of
  // the indexes.
  static void add_when(Act& a, std::set<int> prec, std::set<int> eff, bool used = true) {
    When w;
    w.prec = std::move(prec);
    w.eff = std::move(eff);
    w.used = used;
    a.addWhen(w);
  }

  // Call this after the last action and effect have been added, since the indexes are built from
  // them here. The output is captured and returned for tests that check the trace. The capture has
  // ended on return, so a test may start another.
  std::string finish() {
    testing::internal::CaptureStdout();
    finishInstanceDB();
    return testing::internal::GetCapturedStdout();
  }
};

// The fixture's atoms end at 8, so the special ones take 9, 10 and 11. The indexes have 12 entries
// because they are addressed by atom number and slot 0 is unused; whens likewise starts with one
// unused slot.
TEST_F(AtomIndex, AppendsTheThreeSpecialAtomsAndSizesTheIndexes) {
  finish();
  EXPECT_EQ(natoms, 11u);
  EXPECT_EQ(active_pred_n, 9);
  EXPECT_EQ(all_end_pred_n, 10);
  EXPECT_EQ(cont_dummy_pred_n, 11);
  EXPECT_EQ(atoms[9], "ACTIVE");
  EXPECT_EQ(atoms[10], "ALL_END");
  EXPECT_EQ(atoms[11], "CONT_DUMMY");
  EXPECT_EQ(whenReqPosAtom.size(), 12u);
  EXPECT_EQ(litModNegAtom.size(), 12u);
  EXPECT_EQ(whens.size(), 1u);
}

TEST_F(AtomIndex, RegistersUsedConditionalEffectsAndIndexesThem) {
  Act& a1 = add_action({3, -4}, {5, -6});
  add_when(a1, {7}, {8, -3});
  add_when(a1, {3}, {6}, /*used=*/false);
  Act& a2 = add_action({}, {});
  add_when(a2, {7, -5}, {4});
  // A stale father and index on the disabled effect must survive.
  actions[1].conds[1].father = 42;
  actions[1].conds[1].index = 17;
  finish();

  ASSERT_EQ(whens.size(), 3u);
  // Addresses are compared because whenAt() must give the effect stored in its action, not a copy.
  // The disabled effect uses up no number, so number 2 goes to the second action.
  EXPECT_EQ(&whenAt(1), &actions[1].conds[0]);
  EXPECT_EQ(&whenAt(2), &actions[2].conds[0]);
  EXPECT_EQ(actions[1].conds[0].index, 1u);
  EXPECT_EQ(actions[2].conds[0].index, 2u);
  EXPECT_EQ(actions[2].conds[0].father, 2u);
  EXPECT_EQ(actions[1].conds[1].father, 42u);
  EXPECT_EQ(actions[1].conds[1].index, 17u);

  // The sign picks the list and the atom number picks the entry: precondition -4 is found at slot
  // 4 of the negative list, and effect -6 at slot 6 of the delete list.
  EXPECT_EQ(actionReqPosAtom[3], IndexList{1});
  EXPECT_EQ(actionReqNegAtom[4], IndexList{1});
  EXPECT_EQ(actionAddAtom[5], IndexList{1});
  EXPECT_EQ(actionDelAtom[6], IndexList{1});
  // Both actions test 7: one index entry, the union of their effects.
  EXPECT_EQ(whenReqLit(7), (IndexList{1, 2}));
  // The first action contributes 8 and -3, the second 4; the union comes out sorted.
  EXPECT_EQ(litModEff(7), (LiteralList{-3, 4, 8}));
  EXPECT_EQ(whenReqLit(-5), IndexList{2});
  EXPECT_EQ(litModEff(-5), LiteralList{4});
  EXPECT_EQ(whenEffLit(8), IndexList{1});
  EXPECT_EQ(whenEffLit(-3), IndexList{1});
  // The disabled effect is in no index.
  EXPECT_TRUE(whenReqLit(3).empty());
  EXPECT_TRUE(whenEffLit(6).empty());
  EXPECT_TRUE(litModEff(3).empty());
}

TEST_F(AtomIndex, AccessorsGrowOnDemandAndKeepEarlierEntries) {
  Act& a1 = add_action();
  add_when(a1, {3}, {4});
  finish();
  // The indexes start with 12 entries. Asking for literal 40 must grow the list to 41 so that slot
  // 40 exists, and a negative literal counts by its absolute value, so -50 gives 51.
  const size_t before = whenReqPosAtom.size();
  EXPECT_TRUE(whenReqLit(40).empty());
  EXPECT_EQ(whenReqPosAtom.size(), 41u);
  EXPECT_GT(whenReqPosAtom.size(), before);
  EXPECT_TRUE(whenEffLit(-50).empty());
  EXPECT_EQ(whenDelAtom.size(), 51u);
  EXPECT_TRUE(litModEff(60).empty());
  EXPECT_EQ(litModPosAtom.size(), 61u);
  // The setters grow the lists too. Mind the argument order: the first two take the effect number
  // and then the literal, while setLitModEff takes the tested literal first and the changed one
  // second.
  setWhenReqLit(5, 70);
  setWhenEffLit(6, -70);
  setLitModEff(-80, 3);
  EXPECT_EQ(whenReqLit(70), IndexList{5});
  EXPECT_EQ(whenEffLit(-70), IndexList{6});
  EXPECT_EQ(litModEff(-80), LiteralList{3});
  // Entries made by finishInstanceDB() must survive the growth.
  EXPECT_EQ(whenReqLit(3), IndexList{1});
  EXPECT_EQ(whenEffLit(4), IndexList{1});
}

TEST_F(AtomIndex, ActionIndexMustMatchItsPosition) {
  add_action();
  // The action stands at position 1, so index 5 contradicts it and the process has to end with
  // status 3.
  actions[1].index = 5;
  EXPECT_EXIT(finishInstanceDB(), testing::ExitedWithCode(3), "");
}

TEST_F(AtomIndex, UnknownRelevance) {
  // 3: simple, tested both ways; 4: simple, tested positively only;
  // 5: simple, never tested; 6: constrained by a clause, never tested.
  unknown = {3, 4, 5, 6};
  simple_unknown = {3, 4, 5};
  Act& a1 = add_action();
  add_when(a1, {3}, {7});
  add_when(a1, {-3}, {8});
  add_when(a1, {4}, {7, 8});
  std::string out = finish();
  // Atom 3 stays because both its signs are tested, and 6 because it is not a simple unknown.
  // Atoms 4 and 5 drop out, which gives the printed 2 out of 4.
  EXPECT_EQ(unknown_relevant, (std::set<int>{3, 6}));
  EXPECT_NE(out.find("Unknown relevant = 2\nUnknown = 4\n"), std::string::npos) << out;
}

TEST_F(AtomIndex, RenumbersStaticAtomsThroughR2a) {
  // Old number 2 maps to r2a[2] = 3 and old number 4 to r2a[4] = 4.
  r2a = {0, 0, 3, 0, 4};
  static_atoms = {2, 4};
  finish();
  EXPECT_EQ(static_atoms, (std::set<int>{3, 4}));
}

TEST_F(AtomIndex, CollectsStaticOneofGroups) {
  // {3, 4} is left alone; {5, 6} loses 5 through an effect that makes
  // nothing else of the group true.
  oneof = {{3, 4}, {5, 6}, {-7, 7}};
  Act& a1 = add_action();
  add_when(a1, {8}, {-5});
  std::string out = finish();
  // The result is the union of the members of the two surviving groups, {3, 4} and {-7, 7}, with
  // signs kept.
  EXPECT_EQ(static_oneof_atoms, (std::set<int>{-7, 3, 4, 7}));
  EXPECT_NE(out.find("QRZ static oneof during collectin 3, 4, \n"
                     "QRZ static oneof during collectin -7, 7, \n"
                     "Static oneof atoms: -7 3 4 7 \n"),
            std::string::npos)
      << out;
}

TEST_F(AtomIndex, DisjunctionIsStatic) {
  Act& a1 = add_action();
  add_when(a1, {8}, {-3, 4});  // falsifies 3 but makes 4 true
  finish();
  EXPECT_TRUE(disjunction_is_static({3, 4}, false));
  // An empty disjunction has no literal that an effect could falsify, so it counts as static.
  EXPECT_TRUE(disjunction_is_static({}, false));
  EXPECT_TRUE(disjunction_is_static({-3, 3}, false));
  // Falsifying 3 makes nothing else of {3, 5} true.
  EXPECT_FALSE(disjunction_is_static({3, 5}, false));
}

TEST_F(AtomIndex, DisjunctionBrokenByASecondEffect) {
  Act& a1 = add_action();
  add_when(a1, {8}, {-3, 4});
  Act& a2 = add_action();
  add_when(a2, {7}, {-3});
  finish();
  // The first effect replaces 3 by 4 and would be harmless alone. The second removes 3 and adds
  // nothing, and one such effect is enough.
  EXPECT_FALSE(disjunction_is_static({3, 4}, false));
  // The pair {p, -p} is static whatever the actions do.
  EXPECT_TRUE(disjunction_is_static({-3, 3}, false));
  EXPECT_TRUE(oneof_is_static({-3, 3}));
}

TEST_F(AtomIndex, DisjunctionIgnoresLiteralsDeletedUnconditionally) {
  add_action({}, {-3});
  Act& a2 = add_action();
  add_when(a2, {7}, {-3});
  finish();
  EXPECT_TRUE(disjunction_is_static({3, 4}, false));
}

TEST_F(AtomIndex, DisjunctionSkipsDisabledEffects) {
  Act& a1 = add_action();
  // Adding 5 would falsify -5 without making 4 true. The same effect left enabled makes the next
  // test expect false.
  add_when(a1, {7}, {5}, /*used=*/false);
  finish();
  EXPECT_TRUE(disjunction_is_static({-5, 4}, false));
}

TEST_F(AtomIndex, NegativeDisjunctionLiteralFalsifiedByAnAddingEffect) {
  Act& a1 = add_action();
  add_when(a1, {7}, {5});
  finish();
  EXPECT_FALSE(disjunction_is_static({-5, 4}, false));
}

TEST_F(AtomIndex, OneofIsStaticWhenEffectsSwapOneMemberForAnother) {
  // The effects form a cycle from 3 to 4 to 5 and back. Each requires the member it removes and
  // adds exactly one other, so the number of true members stays the same.
  Act& a1 = add_action();
  add_when(a1, {3}, {-3, 4});
  add_when(a1, {4}, {-4, 5});
  add_when(a1, {5}, {-5, 3});
  finish();
  EXPECT_TRUE(oneof_is_static({3, 4, 5}));
  EXPECT_TRUE(disjunction_is_static({3, 4, 5}, false));
}

struct OneofCase {
  const char* name;
  std::set<int> prec, eff;
  bool is_static;
};

void PrintTo(const OneofCase& c, std::ostream* os) { *os << c.name; }

// AtomIndex already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OneofStatic : public AtomIndex, public testing::WithParamInterface<OneofCase> {};

TEST_P(OneofStatic, JudgesOneEffect) {
  const OneofCase& c = GetParam();
  Act& a1 = add_action();
  add_when(a1, c.prec, c.eff);
  finish();
  EXPECT_EQ(oneof_is_static({3, 4, 5}), c.is_static);
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    AtomIndex, OneofStatic,
    testing::Values(OneofCase{"swap", {3}, {-3, 4}, true},
                    // The falsified member must be in the condition.
                    OneofCase{"falsify_unconditioned", {8}, {-3, 4}, false},
                    // Exactly one other member becomes true.
                    OneofCase{"falsify_two_true", {3}, {-3, 4, 5}, false},
                    OneofCase{"falsify_none_true", {3}, {-3, 8}, false},
                    // Making a member true must falsify exactly one member that held.
                    OneofCase{"make_true_alone", {8}, {4}, false},
                    OneofCase{"unrelated", {8}, {6, -7}, true}),
    [](const testing::TestParamInfo<OneofCase>& i) { return std::string(i.param.name); });

TEST_F(AtomIndex, OneofJudgedOnTheOtherLiteralsWhenOneIsDeletedUnconditionally) {
  add_action({}, {-3});
  Act& a2 = add_action();
  add_when(a2, {8}, {-3});  // would break the group, but 3 is not examined
  finish();
  EXPECT_TRUE(oneof_is_static({3, 4}));
}

TEST_F(AtomIndex, SetupFromOneofAddsPairsOnceAndMarksDynamicGroups) {
  unknown = {3, 4, 5, 6};
  oneof = {{3, 4}, {-5, 7}, {6, 8}};
  // Adding 8 without removing 6 can leave both members of {6, 8} true, so this third group is the
  // one marked dynamic.
  add_action({}, {8});
  finish();
  testing::internal::CaptureStdout();
  setup_from_oneof();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(oneof_set);
  EXPECT_EQ(is_dynamic, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(all_unknown, (std::set<int>{-5, 3, 4, 5, 6, 7, 8}));
  // Only -5 occurs in a group, not 5 itself, so 5 counts as uncovered and receives the pair {-5,
  // 5}.
  EXPECT_EQ(no_oneof, (std::set<int>{5}));
  EXPECT_NE(out.find("Unknown atoms: -5 3 4 5 6 7 8 \nUnknown not in oneof: 5 \n"), std::string::npos) << out;
  std::vector<std::set<int>> expected = {{3, 4}, {-5, 7}, {6, 8}, {-5, 5}};
  EXPECT_EQ(oneof, expected);
  // Appending the pair may move the vector's storage, so the pointer has to match the data after
  // the groups are complete.
  EXPECT_EQ(dir_oneof, oneof.data());
  EXPECT_EQ(in_oneof_both, (std::set<int>{3, 4, 5, 6, 7, 8}));
  // Groups are found by position and by the exact literal: 5 leads only to the appended group 3,
  // although group 1 holds -5.
  EXPECT_EQ(x2oneof[7], std::set<int>{1});
  EXPECT_EQ(x2oneof[5], std::set<int>{3});

  testing::internal::CaptureStdout();
  // A repeated call must print and change nothing; otherwise the pair for 5 could be added twice.
  // is_dynamic keeps three entries, so the appended pair has none.
  setup_from_oneof();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(oneof, expected);
  EXPECT_EQ(is_dynamic.size(), 3u);
}

TEST_F(AtomIndex, CreateActionsPCopiesIndexAndNameOnce) {
  Act& a1 = add_action({3}, {4});
  add_when(a1, {5}, {6});
  add_action();
  finish();
  create_actions_p();
  // Slot 0 is kept as an unnamed entry, so positions in actions_p match those in actions. Only
  // index and name are carried over; preconditions and effects start empty.
  ASSERT_EQ(actions_p.size(), 3u);
  EXPECT_EQ(actions_p[0].name, "");
  EXPECT_EQ(actions_p[1].index, 1u);
  EXPECT_EQ(actions_p[1].name, "A1");
  EXPECT_TRUE(actions_p[1].prec.empty());
  EXPECT_EQ(actions_p[1].conds.size(), 0u);
  EXPECT_EQ(actions_p[2].name, "A2");
  // The extra entry shows that the second call leaves an existing list alone: a rebuild would
  // bring the size back to 3.
  actions_p.emplace_back();
  create_actions_p();
  EXPECT_EQ(actions_p.size(), 4u);
}

}  // namespace
