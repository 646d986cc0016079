// Ground actions, conditional effects and their trace and PDDL forms.
#include "model/planner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/options.h"
#include "knowledge/knowledge_atoms.h"

namespace {

// Pins down how Act, Conds and When merge conditional effects, stamp father and index numbers,
// reset themselves and print as trace text or PDDL. The tests build rules with make_when, pass
// them through addWhen or addBranch, then compare the stored rules or the exact printed text.
// Rules are passed as named variables because addWhen writes the father back into its argument.
// The pddl helpers capture dumpPDDL output, with lit_name turning 1 into (a1) and -1 into (not
// (a1)).
When make_when(std::set<int> prec, std::set<int> eff, std::string comment = "", bool used = true) {
  When w;
  w.prec = std::move(prec);
  w.eff = std::move(eff);
  w.comment = std::move(comment);
  w.used = used;
  return w;
}

// ------------------------------------------------------------- addWhen

struct Added {
  std::set<int> prec, eff;
  std::string comment;
  bool used;
};
struct Stored {
  std::set<int> prec, eff;
  std::string comment;
  bool used;
};
struct MergeCase {
  const char* what;
  // Applied in this order to one Act; expected[i] is then compared with the rule at position i.
  std::vector<Added> added;
  std::vector<Stored> expected;
};

// The key is the whole set of condition literals: equal sets merge whatever their written order,
// while {1} and {1, 2} stay apart. A merge unites the effects, keeps the first rule's used mark
// and joins the comments with ". ", even when both are empty.
TEST(Conds, AddWhenMergesByConditionSet) {
  const MergeCase cases[] = {
      {"same condition in another order",
       {{{1, -2}, {3}, "a", true}, {{-2, 1}, {-4}, "b", true}},
       {{{-2, 1}, {-4, 3}, "a. b", true}}},
      {"empty conditions are an ordinary key",
       {{{}, {1}, "x", true}, {{}, {2}, "y", true}},
       {{{}, {1, 2}, "x. y", true}}},
      {"the first effect's used mark survives a merge",
       {{{5}, {1}, "", true}, {{5}, {2}, "", false}},
       {{{5}, {1, 2}, ". ", true}}},
      {"a disabled first effect stays disabled",
       {{{5}, {1}, "p", false}, {{5}, {1}, "q", true}},
       {{{5}, {1}, "p. q", false}}},
      {"comments join in the order of the additions",
       {{{1}, {2}, "one", true}, {{3}, {4}, "two", true}, {{1}, {5}, "three", true}, {{1}, {6}, "four", true}},
       {{{1}, {2, 5, 6}, "one. three. four", true}, {{3}, {4}, "two", true}}},
      {"the same joins on several rules give each its own text",
       {{{1}, {2}, "s", true}, {{3}, {4}, "s", true}, {{1}, {5}, "c", true}, {{3}, {6}, "c", true}, {{1}, {7}, "s", true}},
       {{{1}, {2, 5, 7}, "s. c. s", true}, {{3}, {4, 6}, "s. c", true}}},
      {"a condition that is a subset is a different key",
       {{{1, 2}, {3}, "", true}, {{1}, {3}, "", true}},
       {{{1, 2}, {3}, "", true}, {{1}, {3}, "", true}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Act a;
    a.index = 4;
    for (const Added& x : c.added) {
      When w = make_when(x.prec, x.eff, x.comment, x.used);
      // A wrong value on purpose: addWhen has to replace 99 with the action's index 4.
      w.father = 99;
      a.addWhen(w);
      EXPECT_EQ(w.father, 4u);  // the caller's copy is updated too
    }
    ASSERT_EQ(a.conds.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const When& w = a.conds[i];
      EXPECT_EQ(w.prec, c.expected[i].prec);
      EXPECT_EQ(w.eff, c.expected[i].eff);
      EXPECT_EQ(w.comment, c.expected[i].comment);
      EXPECT_EQ(w.used, c.expected[i].used);
      EXPECT_EQ(w.father, 4u);
      EXPECT_EQ(a.conds.index_of(w.prec), i);
    }
  }
}

// The second argument of addWhen is the father. On a merge the passed rule receives it, here 8,
// but the stored rule keeps father 3 and index 11 from the addition that created it.
TEST(Conds, MergeKeepsTheStoredIndexAndFather) {
  Conds c;
  When first = make_when({1}, {2}, "a");
  first.index = 11;
  c.addWhen(first, 3);
  When second = make_when({1}, {5}, "b");
  second.index = 22;
  c.addWhen(second, 8);  // same condition, another owner
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].index, 11u);
  EXPECT_EQ(c[0].father, 3u);
  EXPECT_EQ(second.father, 8u);
}

TEST(Conds, ClearEmptiesBothMembers) {
  Conds c;
  When w = make_when({1}, {2});
  c.addWhen(w, 1);
  c.clear();
  EXPECT_EQ(c.size(), 0u);
  // The lookup has to be emptied along with the list; a stale entry for {1} would send the next
  // addition to a position that no longer exists.
  EXPECT_EQ(c.index_of(LiteralSet{1}), Conds::npos);
  // After clearing, a condition seen before starts a new entry.
  When again = make_when({1}, {3});
  c.addWhen(again, 1);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].eff, std::set<int>{3});
}

// Many rules are found through an index; a copy keeps finding them.
TEST(Conds, ManyRulesStillJoinByCondition) {
  Conds c;
  for (int i = 1; i <= 40; ++i) {
    std::string name = "r";
    name += std::to_string(i);
    // Rule i lands at position i - 1, so rule 3 has condition {-103, 3} and effect 203 at position
    // 2.
    When w = make_when({i, -(i + 100)}, {i + 200}, name);
    c.addWhen(w, 1);
  }
  When again = make_when({-103, 3}, {-1}, "again");
  c.addWhen(again, 1);
  ASSERT_EQ(c.size(), 40u);
  EXPECT_EQ(c[2].eff, (std::set<int>{-1, 203}));
  EXPECT_EQ(c[2].comment, "r3. again");
  // The copy must find {-140, 40} at position 39 and append {41} at position 40 without changing
  // c.
  Conds copy = c;
  When late = make_when({-140, 40}, {-2}, "late");
  copy.addWhen(late, 1);
  When fresh = make_when({41}, {-3}, "fresh");
  copy.addWhen(fresh, 1);
  ASSERT_EQ(copy.size(), 41u);
  EXPECT_EQ(copy[39].eff, (std::set<int>{-2, 240}));
  EXPECT_EQ(copy.index_of(LiteralSet{41}), 40u);
  EXPECT_EQ(c.size(), 40u);  // the original is untouched
}

TEST(ConditionalEffectDeathTest, AddingAnEmptyEffectIsAnInvariantFailure) {
  Act a;
  When w = make_when({1}, {});
  // EXPECT_EXIT runs the statement in a child process, so the exit with status 3 does not end the
  // test run; the child's error output must contain "eff".
  EXPECT_EXIT(a.addWhen(w), testing::ExitedWithCode(3), "eff");
}

// ------------------------------------------------------------- Act, When

TEST(Act, AddBranchStampsTheActionIndex) {
  Act a;
  a.index = 7;
  Conds c;
  When w1 = make_when({1}, {2});
  When w2 = make_when({3}, {4});
  c.addWhen(w1, 0);
  c.addWhen(w2, 0);
  std::set<int> first{5};
  // Writes the action's index 7 into the caller's rules as well as the stored ones, which is why
  // both c and branch_eff are checked below.
  a.addBranch(first, c);
  std::set<int> second{-5};
  Conds none;
  a.addBranch(second, none);
  a.addBranch(first, c);  // branches are never merged
  for (const When& w : c) EXPECT_EQ(w.index, 7u);
  ASSERT_EQ(a.branch_eff.size(), 3u);
  EXPECT_EQ(a.branch_eff[0].first, std::set<int>{5});
  EXPECT_EQ(a.branch_eff[1].first, std::set<int>{-5});
  ASSERT_EQ(a.branch_eff[0].second.size(), 2u);
  for (const When& w : a.branch_eff[0].second) EXPECT_EQ(w.index, 7u);
  EXPECT_EQ(a.branch_eff[1].second.size(), 0u);
}

TEST(Act, DefaultsAndClear) {
  Act fresh;
  EXPECT_EQ(fresh.cost, 1.0f);
  EXPECT_EQ(fresh.index, 0u);
  EXPECT_FALSE(fresh.is_observation);

  Act a;
  a.index = 3;
  a.ground = 9;
  a.name = "sense";
  a.is_observation = true;
  a.cost = 0;
  a.prec = {1};
  a.eff = {2};
  When w = make_when({1}, {2});
  a.addWhen(w);
  std::set<int> b{4};
  Conds c;
  a.addBranch(b, c);
  // Brings back the defaults of a fresh Act, cost 1 included, but leaves is_observation as it was,
  // so a reused Act still carries that mark.
  a.clear();
  EXPECT_EQ(a.index, 0u);
  EXPECT_EQ(a.ground, 0u);
  EXPECT_EQ(a.name, "");
  EXPECT_EQ(a.cost, 1.0f);
  EXPECT_TRUE(a.prec.empty());
  EXPECT_TRUE(a.eff.empty());
  EXPECT_EQ(a.conds.size(), 0u);
  EXPECT_TRUE(a.branch_eff.empty());
  EXPECT_TRUE(a.is_observation);
}

TEST(When, ClearEmptiesOnlyTheSets) {
  When w = make_when({1}, {2}, "keep", false);
  w.father = 5;
  w.index = 6;
  w.clear();
  EXPECT_TRUE(w.prec.empty());
  EXPECT_TRUE(w.eff.empty());
  EXPECT_EQ(w.father, 5u);
  EXPECT_EQ(w.index, 6u);
  EXPECT_EQ(w.comment, "keep");
  EXPECT_FALSE(w.used);
}

TEST(Trace, WhenDump) {
  // The literals sit in a std::set and print in ascending order, so {4, -3} comes out as -3 4.
  When w = make_when({1, -2}, {4, -3}, "hi");
  w.father = 3;
  w.index = 9;
  std::ostringstream s;
  s << w;
  EXPECT_EQ(s.str(),
            "When: father = 3 index = 9\n"
            "prec: -2 1 \n"
            "eff: -3 4 \n"
            "comment: hi\n");
}

// The two nested rules show which call sets which number: addWhen on the Act sets father to 2 and
// leaves index at 0, while the branch rule has father 0 from Conds::addWhen and index 2 from
// addBranch.
TEST(Trace, ActDump) {
  Act a;
  a.name = "a";
  a.index = 2;
  a.prec = {1};
  a.eff = {-3};
  When w = make_when({}, {5}, "c");
  a.addWhen(w);
  Conds bc;
  When bw = make_when({1}, {8}, "b");
  bc.addWhen(bw, 0);
  std::set<int> lits{7, -6};
  a.addBranch(lits, bc);
  std::ostringstream s;
  s << a;
  EXPECT_EQ(s.str(),
            "----------------\n"
            "Act: name = a index = 2\n"
            "prec: 1 \n"
            "eff: -3 \n"
            "When: father = 2 index = 0\n"
            "prec: \n"
            "eff: 5 \n"
            "comment: c\n"
            "\n"
            "branches: \n"
            "branch: -6 7 When: father = 0 index = 2\n"
            "prec: 1 \n"
            "eff: 8 \n"
            "comment: b\n"
            "\n"
            "\n"
            "----------------\n");
}

// ------------------------------------------------------------- PDDL

std::string lit_name(int l) { return l < 0 ? "(not (a" + std::to_string(-l) + "))" : "(a" + std::to_string(l) + ")"; }

// Sets a flag for one test and restores it afterwards.
struct FlagGuard {
  bool& flag;
  bool saved;
  FlagGuard(bool& f, bool v) : flag(f), saved(f) { f = v; }
  // Also runs when a failed ASSERT returns early from the test, so later tests see the old value.
  ~FlagGuard() { flag = saved; }
};

// `always_true`: the literal written as the effect of an observation
// without deterministic effects.
std::string pddl(Act a, bool nondet = false, bool determ = false, int always_true = 0) {
  std::ostringstream s;
  a.dumpPDDL(s, lit_name, 2, nondet, determ, false, always_true);
  return s.str();
}

std::string pddl(When w, const std::string& ind) {
  std::ostringstream s;
  w.dumpPDDL(s, lit_name, ind);
  return s.str();
}

TEST(Pddl, WhenForms) {
  struct Case {
    const char* what;
    When w;
    std::string expected;
  };
  // A disabled rule has a ';' on both of its lines, so a PDDL reader skips it whole. An empty side
  // prints a placeholder instead of a formula.
  const Case cases[] = {
      {"one literal each", make_when({1}, {2}, "c"), "  ; c\n  (when (a1) \n    (a2) )\n\n"},
      {"conjunctions", make_when({1, 2}, {-3, 4}, "c"),
       "  ; c\n  (when  (and (a1) (a2) )\n     (and (not (a3)) (a4) ))\n\n"},
      {"empty condition", make_when({}, {2}, ""), "  ; \n  (when  <PREC EMPTY>\n    (a2) )\n\n"},
      {"empty effect", make_when({1}, {}, "e"), "  ; e\n  (when (a1) \n     <EFF EMPTY>)\n\n"},
      {"disabled", make_when({1}, {2}, "off", false), "  ; off\n  ;(when (a1) \n    ;(a2) )\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pddl(c.w, "  "), c.expected);
  }
}

TEST(Pddl, DeleteFreeWhenIsCommentedOutButKeepsItsMark) {
  FlagGuard df(options.output.delete_free, true);
  When w = make_when({1}, {-3, -2}, "gone");
  // Dumped directly because the pddl helper works on a copy; w.used must be checked on the very
  // object that was written.
  std::ostringstream s;
  w.dumpPDDL(s, lit_name, "  ");
  EXPECT_EQ(s.str(), "  ; gone\n  ;(when (a1) \n    ; (and ))\n\n");
  EXPECT_TRUE(w.used);

  // The 2 survives, so the rule stays active, and the (and ...) remains although -3 was dropped.
  When mixed = make_when({1}, {-3, 2}, "kept");
  EXPECT_EQ(pddl(mixed, ""), "; kept\n(when (a1) \n   (and (a2) ))\n\n");
}

TEST(Pddl, ActionWithoutEffectsIsNotWritten) {
  Act a;
  a.name = "idle";
  a.prec = {1, 2};
  EXPECT_EQ(pddl(a), "");
  // A disabled rule does not count as an effect, so the action still prints nothing.
  When off = make_when({1}, {2}, "", false);
  a.addWhen(off);
  EXPECT_EQ(pddl(a), "");
}

TEST(Pddl, SingleLiteralsHaveNoAnd) {
  Act a;
  a.name = "act";
  a.prec = {1};
  a.eff = {-2};
  EXPECT_EQ(pddl(a),
            "  (:action act\n"
            "    :precondition \n"
            "      (a1)\n"
            "    :effect \n"
            "      (not (a2))\n"
            "  )\n");
}

TEST(Pddl, DisabledConditionalEffectCountsForTheAnd) {
  Act a;
  a.name = "b";
  a.prec = {1, -3};
  a.eff = {2};
  // One literal plus one conditional effect makes two entries, hence the (and ...), even though
  // the second is written only as comments.
  When off = make_when({1}, {3}, "c", false);
  a.addWhen(off);
  EXPECT_EQ(pddl(a),
            "  (:action b\n"
            "    :precondition  (and \n"
            "      (not (a3))\n"
            "      (a1)\n"
            "    )\n"
            "    :effect  (and \n"
            "      (a2)\n"
            "      ; c\n"
            "      ;(when (a1) \n"
            "        ;(a3) )\n"
            "\n"
            "    )\n"
            "  )\n");
}

TEST(Pddl, DeleteFreeActionDropsDeletes) {
  FlagGuard df(options.output.delete_free, true);
  Act a;
  a.name = "d";
  // The -4 is dropped and (a2) stays. Rule x loses its only literal and becomes a comment without
  // a body, and the empty prec leaves out the :precondition section.
  a.eff = {-4, 2};
  When w = make_when({1}, {-3}, "x");
  a.addWhen(w);
  EXPECT_EQ(pddl(a),
            "  (:action d\n"
            "    :effect  (and \n"
            "      (a2)\n"
            "      ; x\n"
            "      ;(when (a1) \n"
            "        ;)\n"
            "\n"
            "    )\n"
            "  )\n");
}

// One plain effect and two opposite branches, the second with a conditional effect. The order of
// the addBranch calls is the order kBranches expects.
Act observation() {
  Act o;
  o.name = "o";
  o.is_observation = true;
  o.eff = {2};
  std::set<int> yes{5}, no{-5};
  Conds none, some;
  When w = make_when({1}, {6}, "w");
  some.addWhen(w, 0);
  o.addBranch(yes, none);
  o.addBranch(no, some);
  return o;
}

const std::string kBranches =
    "    :branches (or \n"
    "      (and \n"
    "        (a5)\n"
    "      )\n"
    "      (and \n"
    "        (not (a5))\n"
    "        ; w\n"
    "        (when (a1) \n"
    "          (a6) )\n"
    "\n"
    "      )\n"
    "    )\n";

// The nondet argument chooses between an :observation with branches and an :action without them.
// With determ false, the always_true literal takes the place of (a2).
TEST(Pddl, ObservationForms) {
  const std::string effect = "    :effect \n      (a2)\n";
  EXPECT_EQ(pddl(observation(), true, true), "  (:observation o\n" + effect + kBranches + "  )\n");
  EXPECT_EQ(pddl(observation(), false, true), "  (:action o\n" + effect + "  )\n");

  // Without deterministic observations the effect is the knowledge atom of
  // the negated false atom, which always holds.
  const int saved = k_base;
  // This global is put back by hand because FlagGuard holds a bool. Both k(-1) calls and the dump
  // happen before that, so expected and written atoms share one base.
  k_base = 0;
  const std::string always = lit_name(k(-1));
  const std::string text = pddl(observation(), true, false, k(-1));
  k_base = saved;
  EXPECT_EQ(text, "  (:observation o\n    :effect     " + always + "\n" + kBranches + "  )\n");

  // An observation with branches but no effects is still written.
  Act bare = observation();
  bare.eff.clear();
  EXPECT_EQ(pddl(bare, true, true), "  (:observation o\n    :effect \n" + kBranches + "  )\n");
}

TEST(PddlDeathTest, BranchingObservationNeedsTwoBranches) {
  Act o;
  o.name = "o";
  o.is_observation = true;
  o.eff = {2};
  std::set<int> only{5};
  Conds none;
  o.addBranch(only, none);
  // A lone branch with nondet on must end the process with status 3 and a message containing
  // "branch".
  EXPECT_EXIT(pddl(o, true, true), testing::ExitedWithCode(3), "branch");
}

TEST(Pddl, Indentation) {
  std::ostringstream s;
  di(s, 0);
  di(s, 3);
  EXPECT_EQ(s.str(), "   ");
}

}  // namespace
