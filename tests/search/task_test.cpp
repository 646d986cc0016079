// The task's semantics, checked on hand-made steps through both the plain
// simulator and the search engine's successor function, and the builder's
// normalization.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "search/state_registry.h"
#include "search/successors.h"
#include "search/task.h"
#include "generated_tasks.h"

namespace {

using namespace search;

// Atoms of every semantic case: p q r s x y (0..5).
enum : Atom { P, Q, R, S, X, Y, kAtoms };

// One row of the semantics table. `actions` fills a builder that already holds the six atoms, and
// `plan` names actions by the order in which that callback adds them, from 0. The simulator and
// the successor function are both held to the same expected values.
struct SemanticsCase {
  const char* name;
  std::function<void(TaskBuilder&)> actions;
  std::vector<Atom> init;
  std::vector<uint32_t> plan;
  bool applicable;
  size_t failed_step;           // when !applicable
  // Compared as a sequence, so a row must list its atoms in ascending order.
  std::vector<Atom> final_state;  // true atoms after the applicable prefix
};

// The atoms go in before `actions` runs, in the order of the enum, so that P to Y are their
// indices. No goal is set, since these cases check only applicability and states.
Task make(const SemanticsCase& c) {
  TaskBuilder b;
  for (const char* n : {"p", "q", "r", "s", "x", "y"}) b.add_atom(n);
  c.actions(b);
  b.set_init(c.init);
  return std::move(b).build();
}

const std::vector<SemanticsCase> kSemantics = {
    {"ConditionDeletedBySameActionStillFires",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       b.add_effect({}, {P});
       // P is true before the step, so Q is added although the same action deletes P: {P} becomes
       // {Q}.
       b.add_rule({P}, {}, {Q}, {});
     },
     {P}, {0}, true, 0, {Q}},
    {"ConditionDeletedByAnotherRuleStillFires",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       b.add_rule({R}, {}, {}, {P});
       b.add_rule({P}, {}, {Q}, {});
     },
     {P, R}, {0}, true, 0, {Q, R}},
    {"ConditionAddedBySameActionDoesNotFire",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       b.add_rule({Q}, {}, {R}, {});
       b.add_effect({Q}, {});
     },
     {}, {0}, true, 0, {Q}},
    {"RulesReadTheStateBeforeTheStep",  // a swap: both rules see p true, q false
     [](TaskBuilder& b) {
       b.add_action("swap", {});
       // Only this rule fires, giving {Q}. Were the rules run one after the other, the second
       // would see the new Q and turn the state back into {P}.
       b.add_rule({P}, {}, {Q}, {P});
       b.add_rule({Q}, {}, {P}, {Q});
     },
     {P}, {0}, true, 0, {Q}},
    {"AddWinsOverDeleteOfAnotherRule",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       b.add_effect({S}, {P});
       b.add_rule({R}, {}, {P}, {});
     },
     {P, R}, {0}, true, 0, {P, R, S}},
    {"DeleteStandsWhenTheAddingRuleDoesNotFire",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       b.add_effect({S}, {P});
       b.add_rule({R}, {}, {P}, {});
     },
     {P}, {0}, true, 0, {S}},
    {"AddWinsWithinOneRuleAndAcrossUnconditionalRules",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       // X is added and deleted by one effect, and Y is deleted here but added by the next; both
       // end up true. The conditional rule's delete of X loses to this add as well.
       b.add_effect({X}, {X, Y});
       b.add_effect({Y}, {});
       b.add_rule({P}, {}, {Q}, {Q, X});
     },
     {P}, {0}, true, 0, {P, Q, X, Y}},
    {"ConditionalAddAgainstUnconditionalDelete",
     [](TaskBuilder& b) {
       b.add_action("a", {});
       b.add_effect({}, {Q});
       b.add_rule({P}, {}, {Q}, {});
     },
     {P, Q}, {0}, true, 0, {P, Q}},
    {"NegativePreconditionBlocks",
     [](TaskBuilder& b) {
       // Step 0 applies because P is false, and step 1 makes P true, so step 2 is the one that
       // fails. The expected state {P, Q} is what the first two steps leave.
       b.add_action("a", {}, {P});
       b.add_effect({Q}, {});
       b.add_action("make-p", {});
       b.add_effect({P}, {});
     },
     {}, {0, 1, 0}, false, 2, {P, Q}},
    {"PositivePreconditionBlocks",
     [](TaskBuilder& b) {
       b.add_action("a", {P, Q});
       b.add_effect({R}, {});
     },
     {P}, {0}, false, 0, {P}},
    {"NegativeConditionDecidesPerState",  // a light switch
     [](TaskBuilder& b) {
       b.add_action("press", {});
       // The two conditions exclude each other, so one rule fires per press: three presses go on,
       // off, on and end with X true.
       b.add_rule({}, {X}, {X}, {});
       b.add_rule({X}, {}, {}, {X});
     },
     {}, {0, 0, 0}, true, 0, {X}},
    {"ConditionImpliedByPreconditionAlwaysFires",
     [](TaskBuilder& b) {
       b.add_action("a", {P}, {Q});
       b.add_rule({P}, {Q}, {R}, {});
       b.add_rule({Q}, {}, {S}, {});  // contradicts the precondition: never
     },
     {P}, {0}, true, 0, {P, R}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SemanticsCase; failures then show the case name instead of raw bytes.
void PrintTo(const SemanticsCase& c, std::ostream* os) { *os << c.name; }

class Semantics : public ::testing::TestWithParam<SemanticsCase> {};

TEST_P(Semantics, SimulatorAndSuccessorFunctionAgree) {
  const SemanticsCase& c = GetParam();
  const Task task = make(c);
  const SimulationResult sim = simulate(task, c.plan);
  EXPECT_EQ(sim.applicable, c.applicable);
  if (!c.applicable) {
    EXPECT_EQ(sim.failed_step, c.failed_step);
  }
  EXPECT_EQ(sim.final_state, c.final_state);

  // The engine's generator and successor function, step by step.
  SuccessorGenerator gen(task);
  // After each swap `next` holds an older state, so the expected results also depend on `apply`
  // leaving nothing of its former contents behind.
  std::vector<Word> s(gen.words(), 0), next(gen.words());
  for (Atom p : c.init) set_atom(s.data(), p);
  std::vector<uint32_t> applicable;
  for (size_t i = 0; i < c.plan.size(); ++i) {
    gen.applicable(s.data(), applicable);
    const bool found = std::find(applicable.begin(), applicable.end(), c.plan[i]) != applicable.end();
    // An applicable plan must find its action at every step. Otherwise steps before `failed_step`
    // must find theirs and that step must not: with 2, steps 0 and 1 do and step 2 doesn't.
    ASSERT_EQ(found, c.applicable || i < c.failed_step) << "step " << i;
    // Leaving before `apply` keeps `s` at the state after the applicable prefix, which is what
    // `final_state` describes.
    if (!found) break;
    gen.apply(s.data(), c.plan[i], next.data());
    s.swap(next);
  }
  std::vector<Atom> engine_final;
  for_each_true(s.data(), s.size(), [&](Atom p) { engine_final.push_back(p); });
  EXPECT_EQ(engine_final, c.final_state);
}

INSTANTIATE_TEST_SUITE_P(Task, Semantics, ::testing::ValuesIn(kSemantics),
                         [](const auto& info) { return std::string(info.param.name); });

// Five rules go in and two come out: one unconditional rule merged from two, and the one
// conditioned on S.
TEST(TaskBuilder, NormalizesWithoutChangingMeaning) {
  TaskBuilder b;
  for (const char* n : {"p", "q", "r", "s", "x", "y"}) b.add_atom(n);
  b.add_action("a", {P, P, Q}, {R, R}, 3);
  b.add_rule({P}, {R}, {X}, {Y});        // condition implied: unconditional
  b.add_rule({S, S}, {}, {X, Q}, {Q, R});  // X added anyway; Q added by itself
  b.add_rule({R}, {}, {S}, {});          // contradicts the precondition
  b.add_rule({S}, {}, {}, {});           // no effect
  b.add_effect({Y}, {X});                // X added by the other unconditional rule
  b.set_init({Q, P, Q});
  b.set_goal({S, S}, {X});
  const Task t = std::move(b).build();

  ASSERT_EQ(t.num_actions(), 1u);
  EXPECT_EQ(t.cost(0), 3);
  EXPECT_EQ(std::vector<Atom>(t.pre_pos(0).begin(), t.pre_pos(0).end()), (std::vector<Atom>{P, Q}));
  EXPECT_EQ(std::vector<Atom>(t.pre_neg(0).begin(), t.pre_neg(0).end()), (std::vector<Atom>{R}));
  // Must stop the test on failure, as the indices `u` and `c` below are valid only with exactly
  // two rules. The unconditional one is expected first.
  ASSERT_EQ(t.rules_end(0) - t.rules_begin(0), 2u);
  const uint32_t u = t.rules_begin(0), c = u + 1;
  EXPECT_TRUE(t.cond_pos(u).empty() && t.cond_neg(u).empty());
  EXPECT_EQ(std::vector<Atom>(t.adds(u).begin(), t.adds(u).end()), (std::vector<Atom>{X, Y}));
  EXPECT_TRUE(t.dels(u).empty());  // Y and X are both added unconditionally
  EXPECT_EQ(std::vector<Atom>(t.cond_pos(c).begin(), t.cond_pos(c).end()), (std::vector<Atom>{S}));
  EXPECT_TRUE(t.cond_neg(c).empty());
  EXPECT_EQ(std::vector<Atom>(t.adds(c).begin(), t.adds(c).end()), (std::vector<Atom>{Q}));
  // R stays as a delete even though the precondition already requires it to be false; only deletes
  // that an add overrides are dropped.
  EXPECT_EQ(std::vector<Atom>(t.dels(c).begin(), t.dels(c).end()), (std::vector<Atom>{R}));
  EXPECT_EQ(t.rule_action(c), 0u);
  EXPECT_EQ(std::vector<Atom>(t.init().begin(), t.init().end()), (std::vector<Atom>{P, Q}));
  EXPECT_EQ(t.goal_pos().size(), 1u);
  EXPECT_EQ(t.atom_name(S), "s");
  EXPECT_EQ(t.action_name(0), "a");
}

TEST(TaskBuilder, RejectsBadInput) {
  {
    TaskBuilder b;
    b.add_atom("p");
    // Only atom 0 exists. The bad index is expected to surface in `build`, not here, where a throw
    // would escape the check.
    b.add_action("a", {1});
    EXPECT_THROW(std::move(b).build(), std::invalid_argument);
  }
  {
    TaskBuilder b;
    // No action has been added yet, so the rule has none to belong to.
    EXPECT_THROW(b.add_rule({}, {}, {}, {}), std::invalid_argument);
    EXPECT_THROW(b.add_action("a", {}, {}, -1), std::invalid_argument);
  }
}

TEST(Simulate, RejectsUnknownActions) {
  const Task t = search_tests::briefcase(2, 1);
  // Valid indices end at num_actions() - 1; this task has 2 moves, 2 put-ins and 2 take-outs, so
  // the plan holds action 6.
  const std::vector<uint32_t> plan = {static_cast<uint32_t>(t.num_actions())};
  EXPECT_FALSE(simulate(t, plan).applicable);
}

// On random walks through a generated task, the watched-atom generator finds
// exactly the actions a scan of all actions finds, and the successor function
// gives the simulator's states.
TEST(SuccessorGenerator, MatchesFullScanOnRandomWalks) {
  const Task t = search_tests::briefcase(4, 5);
  SuccessorGenerator gen(t);
  // A fixed seed makes every run take the same walks, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int walk = 0; walk < 20; ++walk) {
    std::vector<Word> s(gen.words(), 0), next(gen.words());
    for (Atom p : t.init()) set_atom(s.data(), p);
    std::vector<uint32_t> plan, applicable, scanned;
    for (int step = 0; step < 30; ++step) {
      gen.applicable(s.data(), applicable);
      scanned.clear();
      for (uint32_t a = 0; a < t.num_actions(); ++a)
        if (holds(s.data(), t.pre_pos(a), t.pre_neg(a))) scanned.push_back(a);
      // Vector equality also demands ascending action order, not just the same set.
      ASSERT_EQ(applicable, scanned);
      // Guards the modulo below against an empty list.
      ASSERT_FALSE(applicable.empty());
      const uint32_t a = applicable[rng() % applicable.size()];
      plan.push_back(a);
      gen.apply(s.data(), a, next.data());
      s.swap(next);
    }
    // Replays the whole walk from the initial state; only the end states are compared.
    const SimulationResult sim = simulate(t, plan);
    ASSERT_TRUE(sim.applicable);
    std::vector<Atom> engine_final;
    for_each_true(s.data(), s.size(), [&](Atom p) { engine_final.push_back(p); });
    EXPECT_EQ(engine_final, sim.final_state);
  }
}

TEST(StateRegistry, StoresEachStateOnceAcrossGrowth) {
  // Three words per state, so that states differ beyond the first word.
  StateRegistry reg(3);
  std::vector<Word> s(3);
  for (uint64_t i = 0; i < 5000; ++i) {
    // The first word takes just 7 values, so telling the states apart needs the later words. The
    // product wraps around, which is well defined for unsigned integers.
    s = {i % 7, i, i * 0x9e3779b97f4a7c15ULL};
    bool inserted;
    // Ids are expected to be dense and in order of insertion, so state i gets id i.
    EXPECT_EQ(reg.insert(s.data(), inserted), i);
    EXPECT_TRUE(inserted);
  }
  for (uint64_t i = 0; i < 5000; i += 37) {
    s = {i % 7, i, i * 0x9e3779b97f4a7c15ULL};
    bool inserted;
    // Inserting a known state again must return its first id, and the size check at the end
    // confirms that nothing was added.
    EXPECT_EQ(reg.insert(s.data(), inserted), i);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(reg.get(static_cast<StateId>(i))[1], i);
  }
  EXPECT_EQ(reg.size(), 5000u);
}

}  // namespace
