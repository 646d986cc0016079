// The sampling loop on hand-made ground models: a plan that needs a second
// state, a problem where every single state has a plan but no plan serves
// both, and the certificate's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plan/sample_loop.h"

namespace {

// Exactly one of two lamps lit ((lit l1) atom 1, (lit l2) atom 2), switching
// a lamp off unlights it if lit; goal: both unlit. In the state where the
// empty plan fails one lamp is lit; its plan switches that lamp off and fails
// in the other state, which joins the sample; the second round's plan
// switches both off. So: two rounds, two states, a plan of two steps.
GroundModel two_lamps() {
  GroundModel m;
  m.atom_text = {"", "(lit l1)", "(lit l2)"};
  m.initial = {-1, 0, 0};
  m.initial_clauses = {{1, 2}, {-1, -2}};
  m.actions.push_back({"(switch-off l1)", {}, {}, {{{1}, {-1}}}});
  m.actions.push_back({"(switch-off l2)", {}, {}, {{{2}, {-2}}}});
  m.goal = {-1, -2};
  return m;
}

// A lock of one of two kinds, (left) atom 1 or (right) atom 2, exactly one.
// turn-left opens a left lock but jams a right one, turn-right the reverse;
// goal: open (atom 3) and not jammed (atom 4). In the left state the plan
// (turn-left) works, in the right state (turn-right); any plan with turn-left
// jams the right lock for good and any with turn-right the left one, and a
// plan without either never opens: no conformant plan.
GroundModel two_locks() {
  GroundModel m;
  m.atom_text = {"", "(left)", "(right)", "(open)", "(jammed)"};
  m.initial = {-1, 0, 0, -1, -1};
  m.initial_clauses = {{1, 2}, {-1, -2}};
  m.actions.push_back({"(turn-left)", {}, {}, {{{1}, {3}}, {{2}, {4}}}});
  m.actions.push_back({"(turn-right)", {}, {}, {{{2}, {3}}, {{1}, {4}}}});
  m.goal = {3, -4};
  return m;
}

std::vector<InitialState> sorted(std::vector<InitialState> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SampleLoop, SecondRoundForTheOtherLamp) {
  const GroundModel m = two_lamps();
  const SampleResult r = sample_plan(m, {});
  ASSERT_EQ(r.status, SampleResult::kPlan);
  EXPECT_EQ(r.rounds, 2u);
  EXPECT_EQ(sorted(r.sample), (std::vector<InitialState>{{-1, 2}, {1, -2}}));
  std::vector<int> plan = r.plan;
  std::sort(plan.begin(), plan.end());
  EXPECT_EQ(plan, (std::vector<int>{0, 1}));
  EXPECT_EQ(check_plan(m, plan_of_actions(m, r.plan), [](const AddDeleteWarning&) {}).kind, PlanFailure::kNone);
}

TEST(SampleLoop, EveryStateAPlanButNoneForAll) {
  const GroundModel m = two_locks();
  const SampleResult r = sample_plan(m, {});
  EXPECT_EQ(r.status, SampleResult::kNoPlan);
  EXPECT_EQ(r.rounds, 2u);
  EXPECT_TRUE(r.plan.empty());
  EXPECT_EQ(sorted(r.sample), (std::vector<InitialState>{{-1, 2}, {1, -2}}));
}

// (finish) needs (or (p) (q)), split by the front end into two actions of
// that name, one per disjunct. Exactly one of p and q holds, so (finish) is a
// conformant plan, but neither split action applies in both states: the
// search exhausts the task of the two states, which here proves nothing.
TEST(SampleLoop, SplitDisjunctivePreconditionsProveNothing) {
  GroundModel m;
  m.atom_text = {"", "(p)", "(q)", "(done)"};
  m.initial = {-1, 0, 0, -1};
  m.initial_clauses = {{1, 2}, {-1, -2}};
  m.actions.push_back({"(finish)", {1}, {3}, {}});
  m.actions.push_back({"(finish)", {2}, {3}, {}});
  m.goal = {3};
  const SampleResult r = sample_plan(m, {});
  EXPECT_EQ(r.status, SampleResult::kExhausted);
  EXPECT_EQ(r.sample.size(), 2u);
}

TEST(SampleLoop, GoalHoldingEverywhereNeedsNoSearch) {
  GroundModel m = two_lamps();
  m.goal = {};
  m.goal_clauses = {{1, 2}};
  const SampleResult r = sample_plan(m, {});
  EXPECT_EQ(r.status, SampleResult::kPlan);
  EXPECT_EQ(r.rounds, 0u);
  EXPECT_TRUE(r.plan.empty());
}

TEST(SampleLoop, NoInitialState) {
  GroundModel m = two_lamps();
  m.initial_clauses.push_back({1});
  m.initial_clauses.push_back({2});
  EXPECT_EQ(sample_plan(m, {}).status, SampleResult::kNoInitialState);
}

// A goal the front end found can never hold ends the loop before any search,
// and the certificate says why.
TEST(SampleLoop, GoalThatCanNeverHold) {
  GroundModel m = two_lamps();
  m.goal = {};
  m.goal_never_holds = "(lit l3) is false initially and no action makes it true";
  const SampleResult r = sample_plan(m, {});
  EXPECT_EQ(r.status, SampleResult::kNoPlan);
  EXPECT_EQ(r.rounds, 0u);
  EXPECT_EQ(certificate_text(m, r.sample),
            "; No conformant plan exists: the goal can never hold: (lit l3) is false initially and no action makes it "
            "true\n");
}

// One line per state, each open atom true or negated, in the order given.
TEST(SampleLoop, CertificateListsTheStates) {
  const GroundModel m = two_locks();
  const std::string text = certificate_text(m, {{1, -2}, {-1, 2}});
  EXPECT_EQ(text,
            "; No conformant plan exists: no sequence of actions reaches the goal from all of these 2 initial states.\n"
            "; Each line is one initial state: the values of the atoms the initial situation leaves open.\n"
            "(left) (not (right))\n"
            "(not (left)) (right)\n");
}

}  // namespace
