// Effects of a complete binding read from a compiled schema: the same atoms,
// numbered in the same order, as the walk of the effect formula.
#include <gtest/gtest.h>

#include <vector>

#include "grounding/partial_scan.h"
#include "grounding/tree_builder.h"
#include "pddl/queries.h"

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
