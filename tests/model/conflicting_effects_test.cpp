// Actions that may add and delete one atom in the same state.
#include "model/conflicting_effects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

// Checks which atoms an action is reported to both add and delete in one state. The tests build
// actions from sets of signed atom numbers, where 5 is atom 5 and -5 its negation, and compare the
// reported atoms or the warning text with hand-made results. The last two go the long way round:
// they run the whole program on PDDL input and read the same warnings from its standard error.
struct Rule {
  std::set<int> cond, eff;
};

// The precondition and unconditional effect are taken by value and moved into the action, while
// the rules are copied, so one rule list can serve several calls.
Act make_act(const std::string& name, std::set<int> prec, std::set<int> eff, const std::vector<Rule>& rules) {
  Act a;
  a.name = name;
  a.prec = std::move(prec);
  a.eff = std::move(eff);
  for (const Rule& r : rules) {
    When w;
    w.prec = r.cond;
    w.eff = r.eff;
    a.conds.addWhen(w, 0);
  }
  return a;
}

// The expected atoms are compared as a vector, so their ascending order counts as well as their
// values.
struct Case {
  const char* what;
  Act act;
  std::vector<int> expected;
};

// A pair counts only when its two conditions and the precondition can hold together. Conditions
// {1} and {2} are compatible, so effects 5 and -5 give atom 5; {1} and {-1} exclude each other and
// give nothing. An unconditional effect acts as a rule without a condition, so precondition -2
// rules out a clash with condition {2}.
TEST(ConflictingEffects, AtomsOfOneAction) {
  const Case cases[] = {
      {"two conditions that may hold together", make_act("a", {}, {}, {{{1}, {5}}, {{2}, {-5}}}), {5}},
      {"complementary conditions", make_act("a", {}, {}, {{{1}, {5}}, {{-1}, {-5}}}), {}},
      {"a condition against the precondition", make_act("a", {1}, {}, {{{2}, {5}}, {{-1}, {-5}}}), {}},
      {"an unconditional add against a condition", make_act("a", {}, {5}, {{{2}, {-5}}}), {5}},
      {"an unconditional delete against a condition", make_act("a", {}, {-5}, {{{2}, {5}}}), {5}},
      {"the unconditional effect against a condition the precondition refutes",
       make_act("a", {-2}, {5}, {{{2}, {-5}}}), {}},
      {"one condition adding and deleting", make_act("a", {}, {}, {{{2}, {5, -5}}}), {5}},
      {"one condition holding a literal and its complement", make_act("a", {}, {}, {{{2, -2}, {5, -5}}}), {}},
      // The first pair is exclusive, the second is not.
      {"some pair compatible", make_act("a", {}, {}, {{{1}, {5}}, {{-1}, {-5}}, {{3}, {-5}}}), {5}},
      {"several atoms, ascending", make_act("a", {}, {}, {{{1}, {7, 5}}, {{2}, {-7, -5, 6}}}), {5, 7}},
      {"adds only", make_act("a", {}, {5}, {{{1}, {5}}, {{2}, {6}}}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(conflicting_atoms(c.act), c.expected) << c.what;
}

TEST(ConflictingEffects, UnusedRuleIsIgnored) {
  Act a = make_act("a", {}, {}, {{{1}, {5}}, {{2}, {-5}}});
  // With both rules in use this action reports atom 5, as in the first case above. Switching off
  // the deleting one leaves the add without a partner.
  a.conds[1].used = false;
  EXPECT_TRUE(conflicting_atoms(a).empty());
}

TEST(ConflictingEffects, WarningLinesAndTheirCount) {
  // Names are looked up by atom number, so atom 3 prints as P and atom 4 as Q.
  std::vector<std::string> names = {"ERROR", "FALSE", "FOO", "P", "Q"};
  std::vector<Act> acts = {Act{}};
  acts[0].name = "NO ACTION";
  acts.push_back(make_act("TWO", {}, {}, {{{1}, {3, 4}}, {{2}, {-3, -4}}}));
  acts.push_back(make_act("NONE", {}, {}, {{{1}, {3}}, {{-1}, {-3}}}));
  std::ostringstream err;
  EXPECT_EQ(warn_conflicting_effects(acts, names, err), 2u);
  EXPECT_EQ(err.str(),
            "WARNING: action TWO may add and delete P in one state; the translation assumes it does not\n"
            "WARNING: action TWO may add and delete Q in one state; the translation assumes it does not\n");

  // 3 actions x 2 atoms, at most 4 lines.
  acts.push_back(acts[1]);
  acts.back().name = "THREE";
  acts.push_back(acts[1]);
  acts.back().name = "FOUR";
  std::ostringstream capped;
  // The result counts all six conflicts although only four lines are allowed. TWO and THREE use
  // them up, so FOUR shows only in the closing total.
  EXPECT_EQ(warn_conflicting_effects(acts, names, capped, 4), 6u);
  EXPECT_EQ(capped.str(),
            "WARNING: action TWO may add and delete P in one state; the translation assumes it does not\n"
            "WARNING: action TWO may add and delete Q in one state; the translation assumes it does not\n"
            "WARNING: action THREE may add and delete P in one state; the translation assumes it does not\n"
            "WARNING: action THREE may add and delete Q in one state; the translation assumes it does not\n"
            "WARNING: 6 actions and atoms with conflicting effects, the first 4 listed\n");
}

TEST(ConflictingEffects, PrintedOnStandardErrorOnly) {
  const std::string p = fixture("model/conflict-p.pddl");
  KovrinRun conflict = run_kovrin({fixture("model/conflict-d.pddl"), p});
  EXPECT_EQ(conflict.status, 0);
  // BOTH: conditions a and b; ALWAYS: unconditional p against condition b.
  // TOGGLE's conditions are complementary.
  EXPECT_EQ(conflict.err,
            "WARNING: action BOTH may add and delete P in one state; the translation assumes it does not\n"
            "WARNING: action ALWAYS may add and delete P in one state; the translation assumes it does not\n");
  EXPECT_EQ(conflict.out.find("WARNING: action"), std::string::npos);
  // GUARDED: (not a) against the precondition a; APART: q against (not q).
  KovrinRun exclusive = run_kovrin({fixture("model/exclusive-d.pddl"), p});
  EXPECT_EQ(exclusive.status, 0);
  EXPECT_EQ(exclusive.err, "");
}

TEST(ConflictingEffects, TwentyLinesAtMost) {
  std::string domain = "(define (domain many) (:requirements :conditional-effects) (:predicates (a) (b) (p))\n";
  for (int i = 0; i < 23; ++i)
    domain += "(:action c" + std::to_string(i) + " :effect (and (when (a) (p)) (when (b) (not (p)))))\n";
  domain += ")\n";
  // Exactly one of a and b holds initially and no action changes either, yet the warnings are
  // still expected: the initial situation does not exclude a pair.
  const std::string problem =
      temp_file("(define (problem m) (:domain many) (:init (oneof (a) (b))) (:goal (p)))\n");
  KovrinRun run = run_kovrin({temp_file(domain), problem});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = lines_of(run.err);
  ASSERT_EQ(lines.size(), 21u) << run.err;
  EXPECT_EQ(lines[0], "WARNING: action C0 may add and delete P in one state; the translation assumes it does not");
  EXPECT_EQ(lines[19], "WARNING: action C19 may add and delete P in one state; the translation assumes it does not");
  EXPECT_EQ(lines[20], "WARNING: 23 actions and atoms with conflicting effects, the first 20 listed");
}

}  // namespace
