// The basic knowledge translation of hand-made ground actions: rule shapes,
// merging of rules with equal conditions, the once-only guard, the
// delete-free pass and the contradiction action.
#include <gtest/gtest.h>

#include "base/options.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"

namespace {

using Lits = std::set<int>;

const char* const kSupport = "kC -> kL & -k-L     (k_0)";
const char* const kCancel = "-k-C -> -k-L        (k_0)";

When make_when(Lits prec, Lits eff) {
  When w;
  w.prec = std::move(prec);
  w.eff = std::move(eff);
  return w;
}

class BasicTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1 FALSE, 2 FOO, 3 p, 4 q, 5 r
    atoms = {"ERROR", "FALSE", "FOO", "p", "q", "r"};
    natoms = 5;
    atoms_p.clear();
    natoms_p = 0;
    atoms_p_not_todel.clear();
    atoms_to_keep_name.clear();
    k_base = m_base = k0_base = m0_base = -10000;
    assert_lit_func.clear();
    k_0_done.clear();
    old_num_lit_eff = 0;
    t0_fail_pred_n = -1;
    options.tags.enabled = false;
    options.contingent.enabled = false;
    options.knowledge.free_closures = false;

    actions.assign(3, Act());
    actions[0].name = "NO ACTION";
    // a1: pre p, eff q, when (p & -q) r, when () -p
    actions[1].index = 1;
    actions[1].name = "a1";
    actions[1].prec = {3};
    actions[1].eff = {4};
    When w1 = make_when({3, -4}, {5});
    actions[1].addWhen(w1);
    When w2 = make_when({}, {-3});
    actions[1].addWhen(w2);
    // a2: two conditional effects with the same condition q, kept apart
    actions[2].index = 2;
    actions[2].name = "a2";
    actions[2].conds.conds.push_back(make_when({4}, {3}));
    actions[2].conds.conds.push_back(make_when({4}, {-5}));

    actions_p.assign(actions.size(), Act());
    for (size_t i = 1; i < actions.size(); ++i) {
      actions_p[i].index = actions[i].index;
      actions_p[i].name = actions[i].name;
    }
  }
  void TearDown() override {
    actions.clear();
    actions_p.clear();
    atoms_p.clear();
    assert_lit_func.clear();
    k_0_done.clear();
    k_base = m_base = k0_base = m0_base = -10000;
    options.tags.enabled = false;
    options.contingent.enabled = false;
    options.knowledge.free_closures = false;
  }
};

// With the K block at base 0: k(l) = 2l, k(-l) = 2l - 1.
TEST_F(BasicTranslation, SupportAndCancellationRules) {
  add_assert_lit(k);
  make_k_0("k", k_base, true, true);
  EXPECT_EQ(k_base, 0);
  EXPECT_EQ(atoms_p.size(), 11u);

  const Act& a1 = actions_p[1];
  EXPECT_EQ(a1.prec, (Lits{6}));
  EXPECT_EQ(a1.eff, (Lits{-7, 8}));
  ASSERT_EQ(a1.conds.size(), 3u);
  // support of (p & -q) -> r
  EXPECT_EQ(a1.conds[0].prec, (Lits{6, 7}));
  EXPECT_EQ(a1.conds[0].eff, (Lits{-9, 10}));
  EXPECT_EQ(a1.conds[0].comment, kSupport);
  EXPECT_EQ(a1.conds[0].father, 1u);
  // support and cancellation of () -> -p, merged on the empty condition
  EXPECT_TRUE(a1.conds[1].prec.empty());
  EXPECT_EQ(a1.conds[1].eff, (Lits{-6, 5}));
  EXPECT_EQ(a1.conds[1].comment, std::string(kSupport) + ". " + kCancel);
  // cancellation of (p & -q) -> r: -K-p & -Kq -> -K-r
  EXPECT_EQ(a1.conds[2].prec, (Lits{-8, -5}));
  EXPECT_EQ(a1.conds[2].eff, (Lits{-9}));
  EXPECT_EQ(a1.conds[2].comment, kCancel);

  // Two conditional effects with one condition give one support rule.
  const Act& a2 = actions_p[2];
  EXPECT_TRUE(a2.prec.empty());
  EXPECT_TRUE(a2.eff.empty());
  ASSERT_EQ(a2.conds.size(), 2u);
  EXPECT_EQ(a2.conds[0].prec, (Lits{8}));
  EXPECT_EQ(a2.conds[0].eff, (Lits{-10, -5, 6, 9}));
  EXPECT_EQ(a2.conds[0].comment, std::string(kSupport) + ". " + kSupport);
  EXPECT_EQ(a2.conds[1].prec, (Lits{-7}));
  EXPECT_EQ(a2.conds[1].eff, (Lits{-10, -5}));

  // 1 effect + 1 + 1 in a1, 1 + 1 in a2
  EXPECT_EQ(old_num_lit_eff, 5u);
}

TEST_F(BasicTranslation, SecondCallWithSamePrefixDoesNothing) {
  add_assert_lit(k);
  make_k_0("k", k_base, true, true);
  const std::vector<std::string> names = atoms_p;
  const size_t n_conds = actions_p[1].conds.size();
  int other = -1;
  make_k_0("k", other, true, true);
  EXPECT_EQ(other, -1);
  EXPECT_EQ(atoms_p, names);
  EXPECT_EQ(actions_p[1].conds.size(), n_conds);
  EXPECT_EQ(actions_p[1].prec, (Lits{6}));
}

TEST_F(BasicTranslation, WithoutCancellationAndPreconditions) {
  add_assert_lit(k);
  make_k_0("k", k_base, false, false);
  EXPECT_TRUE(actions_p[1].prec.empty());
  ASSERT_EQ(actions_p[1].conds.size(), 2u);
  EXPECT_EQ(actions_p[1].conds[1].comment, kSupport);
  EXPECT_EQ(actions_p[1].conds[1].eff, (Lits{-6, 5}));
  EXPECT_EQ(actions_p[2].conds.size(), 1u);
}

TEST_F(BasicTranslation, MCopyRestoresKBase) {
  // The K block first, then the M rules over a second block at base 11.
  create_copy_atoms("k", k_base);
  add_assert_lit(m);
  make_k_0("m", m_base, false, false);
  EXPECT_EQ(m_base, 11);
  EXPECT_EQ(k_base, 0);
  const Act& a1 = actions_p[1];
  EXPECT_TRUE(a1.prec.empty());
  EXPECT_EQ(a1.eff, (Lits{-18, 19}));  // M q, not M -q
  ASSERT_EQ(a1.conds.size(), 2u);
  EXPECT_EQ(a1.conds[0].prec, (Lits{17, 18}));  // M p, M -q
  EXPECT_EQ(a1.conds[0].eff, (Lits{-20, 21}));
  EXPECT_EQ(a1.conds[0].comment, "mC -> mL & -m-L     (m_0)");

  // Knowledge preconditions over the M block; k_base is restored again.
  make_k_0_prec("m", m_base);
  EXPECT_EQ(a1.prec, (Lits{17}));
  EXPECT_EQ(k_base, 0);
}

TEST_F(BasicTranslation, PreconditionsNeedTheTranslatedActions) {
  // Without the translated actions there is nowhere to put the preconditions.
  create_copy_atoms("k", k_base);
  actions_p.clear();
  EXPECT_EXIT(make_k_0_prec("k", k_base), ::testing::ExitedWithCode(3), "internal error");
}

TEST_F(BasicTranslation, AssertLitUnderEveryMapping) {
  create_copy_atoms("k", k_base);
  create_copy_atoms("m", m_base);
  LiteralSet eff;
  assert_lit(3, eff, true, true, true);
  EXPECT_TRUE(eff.empty());

  add_assert_lit(m);
  add_assert_lit(k);
  assert_lit(3, eff, true, true, true);
  EXPECT_EQ(eff, (Lits{-16, -5, 6, 17}));
  // do_delete false keeps only the deletion of the M mapping
  eff.clear();
  assert_lit(-4, eff, true, true, false);
  EXPECT_EQ(eff, (Lits{-19, 7, 18}));
}

TEST_F(BasicTranslation, DeleteFreeStripsDeletions) {
  add_assert_lit(k);
  make_k_0("k", k_base, true, true);
  del_neg_effects();
  for (size_t i = 1; i < actions_p.size(); ++i) {
    for (int l : actions_p[i].eff) EXPECT_GT(l, 0);
    for (const When& w : actions_p[i].conds) {
      for (int l : w.eff) EXPECT_GT(l, 0);
      EXPECT_EQ(w.used, !w.eff.empty());
    }
  }
  EXPECT_EQ(actions_p[1].eff, (Lits{8}));
  EXPECT_EQ(actions_p[1].prec, (Lits{6}));
  // the cancellation of a1 deleted only: now disabled, its condition kept
  EXPECT_FALSE(actions_p[1].conds[2].used);
  EXPECT_EQ(actions_p[1].conds[2].prec, (Lits{-8, -5}));
  EXPECT_TRUE(actions_p[1].conds[0].used);
}

TEST_F(BasicTranslation, ContradictionAction) {
  options.contingent.enabled = true;
  create_copy_atoms("k0", k0_base);
  const int fail = static_cast<int>(atoms_p.size());
  check_contradiction("_k0", k0);
  EXPECT_EQ(t0_fail_pred_n, fail);
  EXPECT_EQ(atoms_p[fail], "T0_FAIL_k0");
  EXPECT_TRUE(atoms_p_not_todel.count(fail));
  EXPECT_TRUE(atoms_to_keep_name.count(fail));
  options.output.short_names = true;
  EXPECT_EQ(name_l(fail), "(T0_FAIL_k0)");

  ASSERT_EQ(actions_p.size(), 4u);
  const Act& c = actions_p[3];
  EXPECT_EQ(c.index, 3u);
  EXPECT_EQ(c.name, "closure_check_contradiction_0_k0");
  EXPECT_FLOAT_EQ(c.cost, 1.0f);
  EXPECT_TRUE(c.prec.empty());
  EXPECT_TRUE(c.eff.empty());
  ASSERT_EQ(c.conds.size(), natoms);
  for (unsigned x = 1; x <= natoms; ++x) {
    const int l = static_cast<int>(x);
    EXPECT_EQ(c.conds[x - 1].prec, (Lits{k0(-l), k0(l)}));
    EXPECT_EQ(c.conds[x - 1].eff, (Lits{fail}));
    EXPECT_EQ(c.conds[x - 1].comment, "");
  }
}

TEST_F(BasicTranslation, ContradictionActionWithoutClosureCost) {
  options.knowledge.free_closures = true;
  create_copy_atoms("k0", k0_base);
  check_contradiction("_k0", k0);
  EXPECT_FLOAT_EQ(actions_p.back().cost, 0.0f);
  EXPECT_EQ(actions_p.back().name, "check_contradiction_0_k0");
}

}  // namespace
