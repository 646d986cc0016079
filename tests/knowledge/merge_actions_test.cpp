// Merge actions over hand-built ground actions: static and
// flagged disjunctions with their protection rules, static one-of groups,
// the activation condition, the dropped rules, ramification through
// assert_lit, and the K0, M and M0 variants over copies made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/options.h"
#include "grounding/reachability.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/merge_actions.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "support/model_tables.h"
#include "support/run_end.h"

namespace {

using Lits = std::set<int>;

const char* const kStaticDisj = "K-x1 & .. & K-xn -> K xi & -K-xi  (merge static disjunction)";
const char* const kFlaggedDisj = "K-x1&K-y1 & .. & K-xn&K-yn & {flagp(x)}? -> K xi & -K-xi  (merge disjunction)";
const char* const kProtect = "-K-C -> -Flagp    ( protect flag of merge pure act compilation )";
const char* const kOneofSupport = "K-x1 & .. & K-xn -> K xi & -K-xi  (merge static oneof)";
const char* const kOneofExclude = "K x1 -> K-x2 & .. & K-xn  (merge static oneof)";

// Instance atoms: 1 FALSE, 2 FOO, 3 A, 4 B, 5 C, 6 D, 7 H, then (from
// finishInstanceDB) 8 ACTIVE, 9 ALL_END, 10 CONT_DUMMY. The K block has base
// 0 (k(x) = 2x, k(-x) = 2x - 1) and spans the numbers 0..20.
constexpr int A = 3, B = 4, C = 5, D = 6, H = 7, ACTIVE = 8;
constexpr int kBlock = 21;

class MergeActions : public ::testing::Test {
 protected:
  void SetUp() override {
    start_instance({"ERROR", "FALSE", "FOO", "A", "B", "C", "D", "H"});
    generate_katoms = 0;
    merge_act::flags.clear();
    options.merges.active_pred = true;
  }
  void TearDown() override {
    end_instance();
    merge_act::flags.clear();
    generate_katoms = 0;
    options.contingent.enabled = false;
    options.merges.active_pred = true;
  }

  Act& add_action(Lits eff = {}) {
    Act a;
    a.index = actions.size();
    a.name = "A";
    a.name += std::to_string(a.index);
    a.eff = std::move(eff);
    actions.push_back(a);
    return actions.back();
  }
  static void add_when(Act& a, Lits prec, Lits eff) {
    When w;
    w.prec = std::move(prec);
    w.eff = std::move(eff);
    a.addWhen(w);
  }

  // Indexes, the K copy as the default path makes it, and the translated
  // ground actions (without their rules: only the merge generator's
  // additions end up in them).
  void finish() {
    testing::internal::CaptureStdout();
    finishInstanceDB();
    create_copy_atoms("k", k_base);
    add_assert_lit(k);
    create_actions_p();
    testing::internal::GetCapturedStdout();
  }

  std::string merge(const std::string& sufix, int (*f)(int), bool allow_flag, bool asume_static, bool ramif,
                    bool use_activate, bool use_oneof) {
    testing::internal::CaptureStdout();
    merge_act::make_merge_act(sufix, f, allow_flag, asume_static, ramif, use_activate, use_oneof);
    return testing::internal::GetCapturedStdout();
  }
  std::string mac() { return merge("_k", k, options.merges.allow_flag, false, true, true, true); }

  static const When* rule(const Act& a, const Lits& prec) {
    for (const When& w : a.conds)
      if (w.prec == prec) return &w;
    return nullptr;
  }
};

// -mac on the static disjunction {a, b}.
TEST_F(MergeActions, StaticDisjunctionUnderMac) {
  Act& a1 = add_action();
  add_when(a1, {C}, {D});
  disj = {{A, B}};
  finish();
  const std::string out = mac();

  ASSERT_EQ(actions_p.size(), 3u);
  const Act& m = actions_p[2];
  EXPECT_EQ(m.index, 2u);
  EXPECT_EQ(m.name, "mergep__0_k");
  EXPECT_EQ(m.cost, 1.0f);
  EXPECT_EQ(m.prec, Lits{K(ACTIVE)});
  EXPECT_TRUE(m.eff.empty());
  ASSERT_EQ(m.conds.size(), 2u);
  // K -b gives K a, K -a gives K b; with ramification the effects come from
  // assert_lit, which does not delete K -xi.
  EXPECT_EQ(m.conds[0].prec, Lits{K(-B)});
  EXPECT_EQ(m.conds[0].eff, Lits{K(A)});
  EXPECT_EQ(m.conds[0].comment, kStaticDisj);
  EXPECT_EQ(m.conds[1].prec, Lits{K(-A)});
  EXPECT_EQ(m.conds[1].eff, Lits{K(B)});
  EXPECT_EQ(m.conds[1].father, 2u);
  EXPECT_TRUE(merge_act::flags.empty());
  EXPECT_EQ(atoms_p.size(), static_cast<size_t>(kBlock));
  // The ground action is untouched.
  EXPECT_EQ(actions_p[1].conds.size(), 0u);
  EXPECT_NE(out.find("REGISTER (entering): make_merge_act()"), std::string::npos);
  EXPECT_EQ(out.find("Using oneof as XOR"), std::string::npos);
}

TEST_F(MergeActions, CnamacDropsTheActivationCondition) {
  disj = {{A, B}};
  finish();
  options.merges.active_pred = false;
  mac();
  ASSERT_EQ(actions_p.size(), 2u);
  EXPECT_TRUE(actions_p[1].prec.empty());
  EXPECT_EQ(actions_p[1].conds.size(), 2u);
}

TEST_F(MergeActions, ThreeLiteralStaticDisjunction) {
  disj = {{A, B, C}};
  finish();
  mac();
  ASSERT_EQ(actions_p.size(), 2u);
  const Act& m = actions_p[1];
  ASSERT_EQ(m.conds.size(), 3u);
  EXPECT_EQ(m.conds[0].prec, (Lits{K(-B), K(-C)}));
  EXPECT_EQ(m.conds[0].eff, Lits{K(A)});
  EXPECT_EQ(m.conds[1].prec, (Lits{K(-A), K(-C)}));
  EXPECT_EQ(m.conds[2].prec, (Lits{K(-A), K(-B)}));
  EXPECT_EQ(m.conds[2].eff, Lits{K(C)});
}

// Ramification writes the consequences under every active mapping: with
// [M, K] the M atom of xi and the deletion of M -xi join K xi.
TEST_F(MergeActions, RamificationGoesThroughAssertLit) {
  disj = {{A, B}};
  finish();
  create_copy_atoms("m", m_base);
  assert_lit_func = {m, k};
  auto M = [](int l) { return kBlock + K(l); };
  options.merges.active_pred = false;

  mac();
  ASSERT_EQ(actions_p.size(), 2u);
  EXPECT_EQ(actions_p[1].conds[0].eff, (Lits{-M(-A), K(A), M(A)}));

  // Without ramification only f(xi).
  merge("_k", k, false, false, false, false, false);
  ASSERT_EQ(actions_p.size(), 3u);
  EXPECT_EQ(actions_p[2].name, "mergep__0_k");
  EXPECT_EQ(actions_p[2].conds[0].eff, Lits{K(A)});
}

// A non-static disjunction: a conditional effect makes a false without
// making b true.
TEST_F(MergeActions, NonStaticDisjunctionWithoutFlagsGetsNoRule) {
  Act& a1 = add_action();
  add_when(a1, {C}, {-A});
  disj = {{A, B}};
  finish();
  mac();
  // No rule: no merge action at all.
  EXPECT_EQ(actions_p.size(), 2u);
  EXPECT_TRUE(merge_act::flags.empty());
  EXPECT_EQ(actions_p[1].conds.size(), 0u);
  EXPECT_EQ(atoms_p.size(), static_cast<size_t>(kBlock));
}

TEST_F(MergeActions, NonStaticDisjunctionWithFlags) {
  // a1 breaks {a, b} and {a, d}; a2 makes b false but a true, so it keeps
  // {a, b}; a3 breaks {a, d} through d, with a two-literal condition.
  Act& a1 = add_action();
  add_when(a1, {C}, {-A});
  Act& a2 = add_action();
  add_when(a2, {C}, {-B, A});
  Act& a3 = add_action();
  add_when(a3, {C, -H}, {-D});
  // The middle disjunction is static and advances the flag counter too.
  disj = {{A, B}, {C, H}, {A, D}};
  finish();
  options.merges.allow_flag = true;
  mac();
  options.merges.allow_flag = false;

  ASSERT_EQ(merge_act::flags, (std::vector<int>{kBlock, kBlock + 1}));
  EXPECT_EQ(atoms_p[kBlock], "flagp_0");
  EXPECT_EQ(atoms_p[kBlock + 1], "flagp_2");
  const int p0 = kBlock, p2 = kBlock + 1;

  ASSERT_EQ(actions_p.size(), 5u);
  const Act& m = actions_p[4];
  EXPECT_EQ(m.name, "mergep__0_k");
  ASSERT_EQ(m.conds.size(), 6u);
  EXPECT_EQ(m.conds[0].prec, (Lits{K(-B), p0}));
  EXPECT_EQ(m.conds[0].eff, Lits{K(A)});
  EXPECT_EQ(m.conds[0].comment, kFlaggedDisj);
  EXPECT_EQ(m.conds[1].prec, (Lits{K(-A), p0}));
  EXPECT_EQ(m.conds[1].eff, Lits{K(B)});
  EXPECT_EQ(m.conds[2].prec, Lits{K(-H)});
  EXPECT_EQ(m.conds[2].comment, kStaticDisj);
  EXPECT_EQ(m.conds[3].prec, Lits{K(-C)});
  EXPECT_EQ(m.conds[4].prec, (Lits{K(-D), p2}));
  EXPECT_EQ(m.conds[5].prec, (Lits{K(-A), p2}));

  // a1 deletes both flags under "C is not known false" (one merged rule).
  ASSERT_EQ(actions_p[1].conds.size(), 1u);
  EXPECT_EQ(actions_p[1].conds[0].prec, Lits{-K(-C)});
  EXPECT_EQ(actions_p[1].conds[0].eff, (Lits{-p2, -p0}));
  EXPECT_EQ(actions_p[1].conds[0].comment, std::string(kProtect) + ". " + kProtect);
  // a2 keeps {a, b} true.
  EXPECT_EQ(actions_p[2].conds.size(), 0u);
  ASSERT_EQ(actions_p[3].conds.size(), 1u);
  EXPECT_EQ(actions_p[3].conds[0].prec, (Lits{-K(-C), -K(H)}));
  EXPECT_EQ(actions_p[3].conds[0].eff, Lits{-p2});
}

// A conditional effect with both a and -a among its effects (cube's
// quantified moves over equal positions make such ones) gets the protection
// rule of {a, b} once a2 has made the disjunction non-static (the static
// test itself counts a as a kept member); it is not an internal error.
TEST_F(MergeActions, EffectWithBothSignsIsProtected) {
  Act& a1 = add_action();
  add_when(a1, {C, D}, {-A, A});
  Act& a2 = add_action();
  add_when(a2, {H}, {-A});
  disj = {{A, B}};
  finish();
  options.merges.allow_flag = true;
  mac();
  options.merges.allow_flag = false;
  ASSERT_EQ(merge_act::flags.size(), 1u);
  ASSERT_EQ(actions_p[1].conds.size(), 1u);
  EXPECT_EQ(actions_p[1].conds[0].prec, (Lits{-K(-D), -K(-C)}));
  EXPECT_EQ(actions_p[1].conds[0].eff, Lits{-kBlock});
}

TEST_F(MergeActions, StaticOneofGroupsGiveBothRuleKinds) {
  oneof = {{A, B}};
  finish();
  mac();
  ASSERT_EQ(actions_p.size(), 2u);
  const Act& m = actions_p[1];
  ASSERT_EQ(m.conds.size(), 4u);
  EXPECT_EQ(m.conds[0].prec, Lits{K(-B)});
  EXPECT_EQ(m.conds[0].eff, Lits{K(A)});
  EXPECT_EQ(m.conds[0].comment, kOneofSupport);
  EXPECT_EQ(m.conds[1].prec, Lits{K(A)});
  EXPECT_EQ(m.conds[1].eff, Lits{K(-B)});
  EXPECT_EQ(m.conds[1].comment, kOneofExclude);
  EXPECT_EQ(m.conds[2].prec, Lits{K(-A)});
  EXPECT_EQ(m.conds[2].eff, Lits{K(B)});
  EXPECT_EQ(m.conds[3].prec, Lits{K(B)});
  EXPECT_EQ(m.conds[3].eff, Lits{K(-A)});
}

// The clause form of a group is also an initial disjunction: the support
// rules of both merge, with joined comments.
TEST_F(MergeActions, OneofAndItsClauseMerge) {
  oneof = {{A, B}};
  disj = {{A, B}};
  finish();
  mac();
  const Act& m = actions_p[1];
  ASSERT_EQ(m.conds.size(), 4u);
  EXPECT_EQ(m.conds[0].comment, std::string(kStaticDisj) + ". " + kOneofSupport);
  EXPECT_EQ(m.conds[1].comment, std::string(kStaticDisj) + ". " + kOneofSupport);
  EXPECT_EQ(m.conds[2].prec, Lits{K(A)});
  EXPECT_EQ(m.conds[3].prec, Lits{K(B)});
}

TEST_F(MergeActions, WithoutUseOneofNoGroupRules) {
  oneof = {{A, B}};
  finish();
  merge("_k", k, false, false, true, true, false);
  EXPECT_EQ(actions_p.size(), 1u);
}

// A group that an action can break gets no rule.
TEST_F(MergeActions, DynamicOneofGroupGetsNoRule) {
  Act& a1 = add_action();
  add_when(a1, {C}, {-A});
  oneof = {{A, B}};
  finish();
  mac();
  EXPECT_EQ(actions_p.size(), 2u);
}

// Dropped rules: the tautological group {x, -x} (which setup_from_oneof adds
// for an unknown atom in no group) yields nothing; a one-literal group keeps
// its support rule (empty condition) and loses the exclusion rule, which has
// no effect literal and must not reach addWhen.
TEST_F(MergeActions, TautologicalAndEmptyRulesAreDropped) {
  unknown = {D};
  oneof = {{C}};
  finish();
  mac();
  ASSERT_EQ(oneof.size(), 2u);
  EXPECT_EQ(oneof[1], (Lits{-D, D}));
  ASSERT_EQ(actions_p.size(), 2u);
  const Act& m = actions_p[1];
  ASSERT_EQ(m.conds.size(), 1u);
  EXPECT_TRUE(m.conds[0].prec.empty());
  EXPECT_EQ(m.conds[0].eff, Lits{K(C)});
}

TEST_F(MergeActions, OnlyTautologiesAppendNoAction) {
  unknown = {A, B};
  finish();
  mac();
  EXPECT_EQ(oneof.size(), 2u);
  EXPECT_EQ(actions_p.size(), 1u);
}

TEST_F(MergeActions, Traces) {
  disj = {{A, B}};
  finish();
  options.trace.verbose = 10;
  const std::string out = mac();
  EXPECT_NE(out.find("Using oneof as XOR for conclude by unit propagation\n"), std::string::npos);
  EXPECT_NE(out.find("Haciendo mergep__0_k\n"), std::string::npos);
  const std::string expected = std::string("Agregando When: \n") + "   ; " + kStaticDisj + "\n" + "   (when " +
                               name_l(K(-B)) + " \n" + "     " + name_l(K(A)) + " )\n\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(MergeActions, NoCostClosuresAndContingentName) {
  disj = {{A, B}};
  finish();
  options.contingent.enabled = true;
  options.knowledge.free_closures = true;
  mac();
  options.knowledge.free_closures = false;
  ASSERT_EQ(actions_p.size(), 2u);
  EXPECT_EQ(actions_p[1].name, "closure_mergep__0_k");
  EXPECT_EQ(actions_p[1].cost, 0.0f);
}

// The contingent variants over copies made here (on a real run the -t0 path
// makes them): K0 assumes every disjunction static and is activated; M uses
// only static disjunctions and one-of groups only with -old_cdisjm; M0
// assumes static and is not activated. None ramifies or flags.
class ContingentMerges : public MergeActions {
 protected:
  void SetUp() override {
    MergeActions::SetUp();
    Act& a1 = add_action();
    add_when(a1, {C}, {-A});  // {a, b} is not static
    disj = {{A, B}};
    oneof = {{C, D}};
    finish();
    create_copy_atoms("k0", k0_base);
    create_copy_atoms("m", m_base);
    create_copy_atoms("m0", m0_base);
    options.contingent.enabled = true;
    options.merges.allow_flag = true;  // only the K merge reads the option
  }
  void TearDown() override {
    options.merges.allow_flag = false;
    options.merges.m_old = false;
    MergeActions::TearDown();
  }
  static int K0(int l) { return kBlock + K(l); }
  static int M(int l) { return 2 * kBlock + K(l); }
  static int M0(int l) { return 3 * kBlock + K(l); }
};

TEST_F(ContingentMerges, K0AssumesStaticAndIsActivated) {
  merge("_k0", k0, false, true, false, true, true);
  ASSERT_EQ(actions_p.size(), 3u);
  const Act& m = actions_p[2];
  EXPECT_EQ(m.name, "closure_mergep__0_k0");
  EXPECT_EQ(m.prec, Lits{K(ACTIVE)});
  ASSERT_EQ(m.conds.size(), 6u);
  EXPECT_EQ(m.conds[0].prec, Lits{K0(-B)});
  EXPECT_EQ(m.conds[0].eff, Lits{K0(A)});
  EXPECT_EQ(m.conds[1].prec, Lits{K0(-A)});
  EXPECT_EQ(m.conds[3].prec, Lits{K0(C)});
  EXPECT_EQ(m.conds[3].eff, Lits{K0(-D)});
  EXPECT_TRUE(merge_act::flags.empty());
  EXPECT_EQ(actions_p[1].conds.size(), 0u);
}

TEST_F(ContingentMerges, MUsesStaticDisjunctionsOnly) {
  merge("_m", m, false, false, false, false, options.merges.m_old);
  // {a, b} is not static and the group rules are off: nothing.
  EXPECT_EQ(actions_p.size(), 2u);

  options.merges.m_old = true;
  merge("_m", m, false, false, false, false, options.merges.m_old);
  ASSERT_EQ(actions_p.size(), 3u);
  const Act& mm = actions_p[2];
  EXPECT_EQ(mm.name, "closure_mergep__0_m");
  EXPECT_TRUE(mm.prec.empty());
  ASSERT_EQ(mm.conds.size(), 4u);
  EXPECT_EQ(mm.conds[0].prec, Lits{M(-D)});
  EXPECT_EQ(mm.conds[0].eff, Lits{M(C)});
}

TEST_F(ContingentMerges, M0AssumesStaticWithoutActivation) {
  merge("_m0", m0, false, true, false, false, true);
  ASSERT_EQ(actions_p.size(), 3u);
  const Act& m = actions_p[2];
  EXPECT_EQ(m.name, "closure_mergep__0_m0");
  EXPECT_TRUE(m.prec.empty());
  ASSERT_EQ(m.conds.size(), 6u);
  EXPECT_EQ(m.conds[0].prec, Lits{M0(-B)});
  EXPECT_EQ(m.conds[0].eff, Lits{M0(A)});
}

// Under -t0 the K0 and M0 mappings send static atoms to the K and M copies.
TEST_F(ContingentMerges, StaticAtomsMapToTheKCopyUnderTags) {
  static_atoms = {B};
  generate_katoms = 1;
  merge("_k0", k0, false, true, false, true, false);
  const Act& m = actions_p[2];
  EXPECT_EQ(m.conds[0].prec, Lits{K(-B)});
  EXPECT_EQ(m.conds[0].eff, Lits{K0(A)});
  EXPECT_EQ(m.conds[1].prec, Lits{K0(-A)});
  EXPECT_EQ(m.conds[1].eff, Lits{K(B)});
}

TEST_F(ContingentMerges, EveryCallAppendsItsOwnAction) {
  merge("_k0", k0, false, true, false, true, true);
  merge("_m0", m0, false, true, false, false, true);
  ASSERT_EQ(actions_p.size(), 4u);
  for (size_t i = 0; i < actions_p.size(); ++i) EXPECT_EQ(actions_p[i].index, i);
}

TEST(MergeActionsDeath, MissingCopyStopsWithStatusOne) {
  EXPECT_EXIT(as_process([&] { merge_act::require_copy(-10000, "-cdisjm", "M"); }), testing::ExitedWithCode(1),
              "-cdisjm.*M atoms.*-t0");
}

TEST(MergeActionsDeath, ExistingCopyPasses) {
  merge_act::require_copy(0, "-cdisjk0", "K0");
  SUCCEED();
}

}  // namespace
