// Dynamic labels over hand-built ground actions: label and flag
// atoms and their names, the split rules with their combinations and
// warnings, the merge action of a flag with rules 1 to 4, and the protection
// rules (a), (b), (c) with the unconditional flag deletions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/options.h"
#include "grounding/reachability.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "support/model_tables.h"

namespace {

using Lits = std::set<int>;

const char* const kSplit = "KC -> L/xi          split-> (K_1 dynamic)";
const char* const kRule1 = "l/x1y1 & .. & l/xnyn & flag(l,xy) -> K l & -K-l   (K_1 dynamic)";
const char* const kRule2 = "K-x1&K-y1 & .. & K-xn&K-yn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)";
const char* const kRule3 = "K-x1&K-y1 & .. l/xiyj .. & K-xn&K-yn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)";
const char* const kRule4 = "l/x1y1 & .. K-xi K-yj .. & l/xnyn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)";
const char* const kProtectA = "-K-C -> -Flag(L,xy)    (K_1 dynamic / protect rule (a))";
const char* const kProtectB = "-K-C -> -Flag(L,xy)    (K_1 dynamic / protect rule (b))";
const char* const kProtectC = "-K-C & -Kxi & L/xkxi -> -Flag(L,xy)    (K_1 dynamic / protect rule (c))";

// Instance atoms: 1 FALSE, 2 FOO, 3 L, 4 X, 5 Y, 6 Z, 7 P, 8 Q, then 9
// ACTIVE, 10 ALL_END, 11 CONT_DUMMY. The K block has base 0 and spans the
// numbers 0..22; labels and flags follow from 23 on.
constexpr int L = 3, X = 4, Y = 5, Z = 6, P = 7, Q = 8;
constexpr int kFirst = 23;

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    start_instance({"ERROR", "FALSE", "FOO", "L", "X", "Y", "Z", "P", "Q"});
    lxi::labels.clear();
    lxi::flags.clear();
  }
  void TearDown() override {
    end_instance();
    lxi::labels.clear();
    lxi::flags.clear();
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

  // The driver's default path: indexes, the basic translation, then -kp.
  struct Output {
    std::string out, err;
  };
  Output run() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    finishInstanceDB();
    add_assert_lit(k);
    make_k_0("k", k_base, true, true);
    lxi::make_k_1_dynamic();
    Output o;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
  }

  static const When* rule(const Act& a, const Lits& prec) {
    for (const When& w : a.conds)
      if (w.prec == prec) return &w;
    return nullptr;
  }
  static bool has_comment(const When* w, const std::string& c) {
    return w && w->comment.str().find(c) != std::string::npos;
  }
};

// x -> l with the one-of group {x, y}.
TEST_F(Labels, OneConditionalEffectOverAGroup) {
  unknown = {X, Y};
  oneof = {{X, Y}};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  run();

  const int label = kFirst, F = kFirst + 1;
  ASSERT_EQ(atoms_p.size(), static_cast<size_t>(kFirst + 2));
  EXPECT_EQ(atoms_p[label], "L___X");
  EXPECT_EQ(atoms_p[F], "flag_L__0");
  EXPECT_EQ(lxi::labels, (std::map<std::pair<int, Lits>, int>{{{L, {X}}, label}}));
  EXPECT_EQ(lxi::flags, (std::map<std::pair<int, Lits>, int>{{{L, {0}}, F}}));
  EXPECT_TRUE(lxi::there_is_labeled(L, {X}));
  EXPECT_FALSE(lxi::there_is_labeled(L, {Y}));
  EXPECT_EQ(lxi::labeled(L, {X}), label);
  EXPECT_EQ(lxi::flag(L, {0}), F);
  EXPECT_FALSE(lxi::is_labelable_static(L, {0}));

  // The split rule: no other effect of a1 makes x true.
  const When* split = rule(actions_p[1], {});
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->eff, Lits{label});
  EXPECT_EQ(split->comment, kSplit);
  EXPECT_EQ(actions_p[1].conds.size(), 3u);  // support, cancellation, split

  ASSERT_EQ(actions_p.size(), 3u);
  const Act& m = actions_p[2];
  EXPECT_EQ(m.index, 2u);
  EXPECT_EQ(m.name, "merge_L____0");
  EXPECT_EQ(m.cost, 1.0f);
  EXPECT_TRUE(m.prec.empty());
  ASSERT_EQ(m.conds.size(), 2u);
  // Rule 2, then rules 3 (case x) and 4 (case y) with one condition.
  EXPECT_EQ(m.conds[0].prec, (Lits{K(-X), K(-Y), F}));
  EXPECT_EQ(m.conds[0].eff, (Lits{-K(-L), K(L)}));
  EXPECT_EQ(m.conds[0].comment, kRule2);
  EXPECT_EQ(m.conds[1].prec, (Lits{K(-Y), label, F}));
  EXPECT_EQ(m.conds[1].eff, (Lits{-K(-L), K(L)}));
  EXPECT_EQ(m.conds[1].comment, std::string(kRule3) + ". " + kRule4);
}

TEST_F(Labels, EveryCaseLabelledGivesRuleOne) {
  unknown = {X, Y};
  oneof = {{X, Y}};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  Act& a2 = add_action();
  add_when(a2, {Y}, {L});
  run();

  const int lx = kFirst, F = kFirst + 1, ly = kFirst + 2;
  EXPECT_EQ(atoms_p[ly], "L___Y");
  EXPECT_EQ(lxi::flags.size(), 1u);
  EXPECT_TRUE(lxi::is_labelable_static(L, {0}));
  ASSERT_EQ(actions_p.size(), 4u);
  const Act& m = actions_p[3];
  ASSERT_EQ(m.conds.size(), 4u);
  EXPECT_EQ(m.conds[0].prec, (Lits{lx, F, ly}));
  EXPECT_EQ(m.conds[0].comment, kRule1);
  EXPECT_EQ(m.conds[1].comment, kRule2);
  EXPECT_EQ(m.conds[2].prec, (Lits{K(-Y), lx, F}));
  EXPECT_EQ(m.conds[2].comment, std::string(kRule3) + ". " + kRule4);
  EXPECT_EQ(m.conds[3].prec, (Lits{K(-X), F, ly}));
  EXPECT_EQ(m.conds[3].comment, std::string(kRule3) + ". " + kRule4);
}

TEST_F(Labels, NegativeEffectNames) {
  unknown = {X, Y};
  oneof = {{X, Y}};
  Act& a1 = add_action();
  add_when(a1, {X}, {-L});
  run();
  EXPECT_EQ(atoms_p[kFirst], "n_L___X");
  EXPECT_EQ(atoms_p[kFirst + 1], "flag_n_L__0");
  ASSERT_EQ(actions_p.size(), 3u);
  EXPECT_EQ(actions_p[2].name, "merge_n_L____0");
  EXPECT_EQ(actions_p[2].conds[0].eff, (Lits{-K(L), K(-L)}));
}

TEST_F(Labels, ProtectionRules) {
  unknown = {X, Y};
  oneof = {{X, Y}};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  Act& a2 = add_action();  // (a): may make l false
  add_when(a2, {Z}, {-L});
  add_action({-L});  // a3: makes l false unconditionally
  Act& a4 = add_action();  // (b): may make x false, no other member true
  add_when(a4, {Z}, {-X});
  Act& a5 = add_action();  // moves x to y: the group still holds
  add_when(a5, {Z}, {-X, Y});
  Act& a6 = add_action();  // (c): may make the labelled case x true
  add_when(a6, {Z}, {X});
  run();

  const int label = kFirst, F = kFirst + 1;
  ASSERT_EQ(lxi::flags.size(), 1u);
  // (a) joins the cancellation rule of a2, which has the same condition.
  const When* a = rule(actions_p[2], {-K(-Z)});
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->eff.count(-F));
  EXPECT_TRUE(has_comment(a, kProtectA));
  EXPECT_TRUE(actions_p[3].eff.count(-F));
  const When* b = rule(actions_p[4], {-K(-Z)});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->eff.count(-F));
  EXPECT_TRUE(has_comment(b, kProtectB));
  for (const When& w : actions_p[5].conds) EXPECT_FALSE(w.eff.count(-F)) << w.comment;
  EXPECT_FALSE(actions_p[5].eff.count(-F));
  const When* c = rule(actions_p[6], {-K(-Z), label});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->eff, Lits{-F});
  EXPECT_EQ(c->comment, kProtectC);
  // Nothing in a1, and (b) does not reach a6.
  for (const When& w : actions_p[1].conds) EXPECT_FALSE(w.eff.count(-F)) << w.comment;
  EXPECT_FALSE(has_comment(rule(actions_p[6], {-K(-Z)}), kProtectB));
}

// Another effect of the action can make x true under {z, p}: two ways to
// keep it from firing, two split rules and the warning.
TEST_F(Labels, SplitCombinations) {
  unknown = {X, Y};
  oneof = {{X, Y}};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  add_when(a1, {Z, P}, {X});
  const Output o = run();

  const int label = kFirst, F = kFirst + 1;
  const When* c0 = rule(actions_p[1], {K(-Z)});
  ASSERT_NE(c0, nullptr);
  EXPECT_EQ(c0->eff, Lits{label});
  EXPECT_EQ(c0->comment, "KC & K-Lj... -> L/xi          split: comb#0 (K_1 dynamic)");
  const When* c1 = rule(actions_p[1], {K(-P)});
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->comment, "KC & K-Lj... -> L/xi          split: comb#1 (K_1 dynamic)");
  EXPECT_EQ(rule(actions_p[1], {}), nullptr);
  const std::string warning = "Warning agregando mas de una combinacion en splitting. Verificar el codigo. \n";
  EXPECT_NE(o.out.find(warning), std::string::npos);
  EXPECT_NE(o.err.find(warning), std::string::npos);
  // (c): the second effect of a1 may make x true.
  const When* c = rule(actions_p[1], {-K(-Z), -K(-P), label});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->eff, Lits{-F});
}

// two condition literals from one-of groups.
TEST_F(Labels, TwoLiteralConditionWarns) {
  unknown = {X, Y, P, Q};
  oneof = {{X, Y}, {P, Q}};
  Act& a1 = add_action();
  add_when(a1, {X, P}, {L});
  const Output o = run();

  EXPECT_NE(o.err.find("Warning: labeling the following When\n"
                       "that have more than one unknown option\n"
                       "When: father = 1 index = 1\n"
                       "prec: 4 7 \n"
                       "eff: 3 \n"
                       "comment: \n\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.out.find("Warning: labeling"), std::string::npos);
  const int label = kFirst, F = kFirst + 1;
  EXPECT_EQ(atoms_p[label], "L___X_P");
  EXPECT_EQ(atoms_p[F], "flag_L__0__1");
  ASSERT_EQ(actions_p.size(), 3u);
  const Act& m = actions_p[2];
  EXPECT_EQ(m.name, "merge_L____0_1");
  ASSERT_EQ(m.conds.size(), 2u);
  EXPECT_EQ(m.conds[0].prec, (Lits{K(-X), K(-Y), K(-P), K(-Q), F}));
  EXPECT_EQ(m.conds[1].prec, (Lits{K(-Y), K(-Q), label, F}));
  EXPECT_EQ(m.conds[1].comment, kRule3);
}

// An atom in two groups: one flag and one merge action per group.
TEST_F(Labels, AtomInTwoGroups) {
  unknown = {X, Y, Z};
  oneof = {{X, Y}, {X, Z}};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  run();
  EXPECT_EQ(lxi::flags.size(), 2u);
  ASSERT_EQ(actions_p.size(), 4u);
  EXPECT_EQ(actions_p[2].name, "merge_L____0");
  EXPECT_EQ(actions_p[3].name, "merge_L____1");
  EXPECT_EQ(actions_p[3].index, 3u);
}

// An unknown atom in no group gets the group {x, -x}; the case -x is never
// labelled, and rules 3 and 4 read "L/x and K x".
TEST_F(Labels, UnknownAtomWithoutGroup) {
  unknown = {X};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  run();
  ASSERT_EQ(oneof.size(), 1u);
  const int label = kFirst, F = kFirst + 1;
  ASSERT_EQ(actions_p.size(), 3u);
  const Act& m = actions_p[2];
  ASSERT_EQ(m.conds.size(), 2u);
  EXPECT_EQ(m.conds[0].prec, (Lits{K(-X), K(X), F}));
  EXPECT_EQ(m.conds[1].prec, (Lits{K(X), label, F}));
}

TEST_F(Labels, NothingUnknownNothingMade) {
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  run();
  EXPECT_TRUE(lxi::labels.empty());
  EXPECT_TRUE(lxi::flags.empty());
  EXPECT_EQ(actions_p.size(), 2u);
  EXPECT_EQ(atoms_p.size(), static_cast<size_t>(kFirst));
}

TEST_F(Labels, Traces) {
  unknown = {X, Y};
  oneof = {{X, Y}};
  Act& a1 = add_action();
  add_when(a1, {X}, {L});
  options.trace.verbose = 10;
  const Output o = run();
  EXPECT_NE(o.out.find("REGISTER (entering): make_k_1_dynamic()"), std::string::npos);
  EXPECT_NE(o.out.find("Haciendo merge de etiquetas de atomo (L). Action: merge_L____0\n"), std::string::npos);
  EXPECT_NE(o.out.find(std::string("Agregando When: \n   ; ") + kRule2 + "\n"), std::string::npos);
}

}  // namespace
