// Effects of a complete binding read from a compiled schema: the same atoms,
// numbered in the same order, as the walk of the effect formula.
#include <gtest/gtest.h>

#include <vector>

#include "grounding/partial_scan.h"
#include "grounding/tree_builder.h"
#include "model/operator_instances.h"

namespace {

class CompleteEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::reset_atoms();
    tb::names({"P", "Q", "R"}, {"A", "B"});
  }
  void TearDown() override { tb::reset_atoms(); }
};

// S(?x ?y): (P ?x), (when (Q ?y) (not (R ?x ?y))), (P ?y), bound to A, B.
schema_t* conditional_schema() {
  using namespace tb;
  return schema("S", {"?x", "?y"}, nullptr,
                {atom(1, "P", {var("?x", 1)}),
                 when(atom(2, "Q", {var("?y", 2)}), {atom(3, "R", {var("?x", 1), var("?y", 2)}, true)}),
                 atom(1, "P", {var("?y", 2)})});
}

TEST_F(CompleteEffects, WalkOrderNumbersAndCodes) {
  schema_t* s = conditional_schema();
  const int order[] = {1, 2, 0};
  const schema_scan_t scan = compileSchemaScan(s, order);
  ASSERT_TRUE(scan.usable);
  ASSERT_TRUE(scan.effectsUsable);
  int params[20] = {1, 1, 2, -1};
  std::vector<int> effects, conds;
  completeEffectCodes(scan, params, effects, conds);
  // Fresh table: P(A) = 1, Q(B) = 2, R(A,B) = 3, P(B) = 4; code 2a (+1 negated).
  EXPECT_EQ(effects, (std::vector<int>{2, 7, 8}));
  EXPECT_EQ(conds, (std::vector<int>{4}));
  EXPECT_EQ(numberAtoms, 4);

  // The general walk finds the same codes.
  std::vector<int> walked, walkedConds;
  collectEffectAtoms(s->effect, params, walked, &walkedConds);
  EXPECT_EQ(walked, effects);
  EXPECT_EQ(walkedConds, conds);
}

// S(?x ?y): (when (and (= ?x ?y) (Q ?y)) (P ?x)), (when (not (= ?x ?y)) (R ?x ?y)).
// An equality that fails for the binding rules its conditional effect out:
// neither its condition nor its effect is looked up, by the compiled list
// and by the general walk alike.
TEST_F(CompleteEffects, EqualitiesOfConditionsRuleEffectsOut) {
  using namespace tb;
  schema_t* s = schema("S", {"?x", "?y"}, nullptr,
                       {when(conj({equality(var("?x", 1), var("?y", 2)), atom(2, "Q", {var("?y", 2)})}),
                             {atom(1, "P", {var("?x", 1)})}),
                        when(equality(var("?x", 1), var("?y", 2), true),
                             {atom(3, "R", {var("?x", 1), var("?y", 2)})})});
  const int order[] = {1, 2, 0};
  const schema_scan_t scan = compileSchemaScan(s, order);
  ASSERT_TRUE(scan.usable);
  ASSERT_TRUE(scan.effectsUsable);
  struct Case {
    int x, y;
    std::vector<int> effects, conds;
  } cases[] = {
      // Fresh table: Q(A) = 1, P(A) = 2; only the first effect.
      {1, 1, {4}, {2}},
      // Then R(A,B) = 3; only the second effect.
      {1, 2, {6}, {}},
  };
  for (const Case& c : cases) {
    int params[20] = {1, c.x, c.y, -1};
    std::vector<int> effects, conds, walked, walkedConds;
    completeEffectCodes(scan, params, effects, conds);
    EXPECT_EQ(effects, c.effects) << c.x << c.y;
    EXPECT_EQ(conds, c.conds) << c.x << c.y;
    collectEffectAtoms(s->effect, params, walked, &walkedConds);
    EXPECT_EQ(walked, effects);
    EXPECT_EQ(walkedConds, conds);
  }
  EXPECT_EQ(numberAtoms, 3);

  // With ?x alone bound the equalities decide nothing: P(B) is looked up
  // for its number at the level that binds ?x, as the walk would.
  int partial[20] = {1, 2, 0, 0};
  std::vector<int> negated;
  int pruned = 0;
  EXPECT_TRUE(scanLevel(scan, 0, partial, [](int) { return true; }, [](int) { return false; }, negated, &pruned));
  EXPECT_EQ(numberAtoms, 4);
  std::vector<int> walked;
  collectEffectAtoms(s->effect, partial, walked, nullptr);
  EXPECT_EQ(walked, (std::vector<int>{8}));

  // ?y bound to B as well: R(B,B) belongs to an effect ruled out, and is
  // not entered.
  partial[2] = 2;
  EXPECT_TRUE(scanLevel(scan, 1, partial, [](int) { return true; }, [](int) { return false; }, negated, &pruned));
  walked.clear();
  collectEffectAtoms(s->effect, partial, walked, nullptr);
  EXPECT_EQ(walked, (std::vector<int>{8}));
  EXPECT_EQ(numberAtoms, 4);
}

// A negation inside a condition is reported by the general walk: the list is
// not used, while the level tests still are.
TEST_F(CompleteEffects, ConditionTheWalkReportsIsLeftToIt) {
  using namespace tb;
  schema_t* s = schema("S", {"?x"}, nullptr,
                       {when(node(F_NOT, atom(2, "Q", {var("?x", 1)})), {atom(1, "P", {var("?x", 1)})})});
  const int order[] = {1, 0};
  const schema_scan_t scan = compileSchemaScan(s, order);
  EXPECT_TRUE(scan.usable);
  EXPECT_FALSE(scan.effectsUsable);
  EXPECT_TRUE(scan.effects.empty());
}

}  // namespace
