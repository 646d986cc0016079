// The copies task of a set of states on hand-made ground models: which atoms
// are static, shared or copied, the actions and rules that remain, and what
// plans of it do in each copy (by the task's own simulation).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plan/copy_task.h"
#include "search/search.h"

namespace {

using search::Atom;

// Atoms 1..7: (lamp l1) (lamp l2) (lit l1) (lit l2) (done) (dark) (tidy).
//   switch-off-l1: pre (lamp l1); when (lit l1): not (lit l1), (dark)
//   switch-off-l2: pre (lamp l2); when (lit l2): not (lit l2)
//   finish: (done); when (done): (tidy)
//   look: no effect
// goal: (not (lit l1)), (done)
GroundModel lamps_model() {
  GroundModel m;
  m.atom_text = {"", "(lamp l1)", "(lamp l2)", "(lit l1)", "(lit l2)", "(done)", "(dark)", "(tidy)"};
  m.initial = {-1, 1, 0, 0, 0, -1, -1, -1};
  m.actions.push_back({"(switch-off l1)", {1}, {}, {{{3}, {-3, 6}}}});
  m.actions.push_back({"(switch-off l2)", {2}, {}, {{{4}, {-4}}}});
  m.actions.push_back({"(finish)", {}, {5}, {{{5}, {7}}}});
  m.actions.push_back({"(look)", {}, {}, {}});
  m.goal = {-3, 5};
  return m;
}

// s0: both lamps present, l1 lit; s1: lamp l2 absent, l2 lit.
std::vector<FullState> lamp_states(const GroundModel& m) {
  return {full_state(m, {2, 3, -4}), full_state(m, {-2, -3, 4})};
}

std::vector<uint32_t> actions_named(const search::Task& t, const std::vector<std::string>& names) {
  std::vector<uint32_t> out;
  for (const std::string& n : names)
    for (uint32_t a = 0; a < t.num_actions(); ++a)
      if (t.action_name(a) == n) out.push_back(a);
  return out;
}

bool has_atom(const std::vector<Atom>& state, Atom a) { return std::find(state.begin(), state.end(), a) != state.end(); }

// Lamp l1 is static and true everywhere, lamp l2 static but different in the
// two states; (lit l1), (lit l2) differ, (dark) follows (lit l1) through a
// condition: copied. (done) is set unconditionally and (tidy) under (done)
// only, both false in both states: shared. The goal reads (lit l1) negated:
// it gets a complement in each copy, true where (lit l1) is false.
TEST(CopyTask, KindsOfAtoms) {
  const GroundModel m = lamps_model();
  const CopyTask t = build_copy_task(m, lamp_states(m));
  using K = CopyTask::Kind;
  EXPECT_EQ(t.kind, (std::vector<K>{K::kStatic, K::kStatic, K::kStatic, K::kCopied, K::kCopied, K::kShared,
                                    K::kCopied, K::kShared}));
  EXPECT_EQ(t.static_atoms, 2u);
  EXPECT_EQ(t.shared_atoms, 2u);
  EXPECT_EQ(t.copied_atoms, 3u);
  EXPECT_EQ(t.task.num_atoms(), 2u + 3u * 2u + 2u);
  EXPECT_EQ(t.has_not, (std::vector<char>{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(t.task.atom_name(t.atom(1, 3)), "(lit l1)@1");
  EXPECT_EQ(t.task.atom_name(t.not_atom(1, 3)), "(not (lit l1))@1");
  EXPECT_EQ(t.task.atom_name(t.atom(1, 5)), "(done)");
  EXPECT_EQ(t.atom(0, 5), t.atom(1, 5));
  // Initially: (lit l1) in copy 0, (lit l2) and the complement of (lit l1)
  // in copy 1, nothing else.
  std::vector<Atom> init{t.atom(0, 3), t.atom(1, 4), t.not_atom(1, 3)};
  std::sort(init.begin(), init.end());
  EXPECT_EQ(std::vector<Atom>(t.task.init().begin(), t.task.init().end()), init);
}

// switch-off-l2 needs (lamp l2), false in s1: it never applies and goes;
// look changes nothing and goes. switch-off-l1 has one rule per copy, its
// static precondition gone; finish one unconditional rule and one for tidy.
TEST(CopyTask, ActionsAndRules) {
  const GroundModel m = lamps_model();
  const CopyTask t = build_copy_task(m, lamp_states(m));
  ASSERT_EQ(t.task.num_actions(), 2u);
  EXPECT_EQ(t.action_of, (std::vector<int>{0, 2}));
  EXPECT_EQ(t.task.action_name(0), "(switch-off l1)");
  EXPECT_TRUE(t.task.pre_pos(0).empty());
  EXPECT_EQ(t.task.rules_end(0) - t.task.rules_begin(0), 2u);
  EXPECT_EQ(t.task.rules_end(1) - t.task.rules_begin(1), 2u);
  // (done), the complement of (lit l1) in both copies; not (lit l1) in both.
  EXPECT_EQ(t.task.goal_pos().size(), 3u);
  EXPECT_EQ(t.task.goal_neg().size(), 2u);
}

// Switching l1 off unlights it in copy 0 only (it is dark there), finish
// sets done once for both; the goal needs both.
TEST(CopyTask, PlansActOnEveryCopy) {
  const GroundModel m = lamps_model();
  const CopyTask t = build_copy_task(m, lamp_states(m));
  const search::SimulationResult off = search::simulate(t.task, actions_named(t.task, {"(switch-off l1)"}));
  EXPECT_TRUE(off.applicable);
  EXPECT_FALSE(off.reaches_goal);
  EXPECT_FALSE(has_atom(off.final_state, t.atom(0, 3)));
  EXPECT_TRUE(has_atom(off.final_state, t.not_atom(0, 3)));
  EXPECT_TRUE(has_atom(off.final_state, t.atom(0, 6)));
  EXPECT_FALSE(has_atom(off.final_state, t.atom(1, 6)));
  EXPECT_TRUE(has_atom(off.final_state, t.atom(1, 4)));

  const auto plan = actions_named(t.task, {"(switch-off l1)", "(finish)", "(finish)"});
  const search::SimulationResult all = search::simulate(t.task, plan);
  EXPECT_TRUE(all.reaches_goal);
  EXPECT_TRUE(has_atom(all.final_state, t.atom(0, 7)));
  EXPECT_EQ(original_plan(t, plan), (std::vector<int>{0, 2, 2}));

  const search::SearchResult r = search::solve(t.task);
  ASSERT_EQ(r.status, search::Status::Solved);
  EXPECT_TRUE(search::simulate(t.task, r.plan).reaches_goal);
}

// (a) deletes x and, where x holds, adds it again: x stays true there (adds
// win), and its complement, added and deleted, is true too. (b) needs x
// false, so in the state where x holds it never applies: [a, b] fails at b,
// and the two states have no common plan. The complement must not make b
// applicable: the negated read stays.
TEST(CopyTask, ComplementKeepsTheSemanticsWhenAStepAddsAndDeletes) {
  GroundModel m;
  m.atom_text = {"", "(x)", "(g)"};
  m.initial = {-1, 0, -1};
  m.actions.push_back({"(a)", {}, {-1}, {{{1}, {1}}}});
  m.actions.push_back({"(b)", {-1}, {2}, {}});
  m.goal = {2};
  const CopyTask t = build_copy_task(m, {full_state(m, {1}), full_state(m, {-1})});
  ASSERT_TRUE(t.has_not[1]);
  const search::SimulationResult ab = search::simulate(t.task, actions_named(t.task, {"(a)", "(b)"}));
  EXPECT_FALSE(ab.applicable);
  EXPECT_EQ(ab.failed_step, 1u);
  EXPECT_TRUE(has_atom(ab.final_state, t.atom(0, 1)));
  EXPECT_TRUE(has_atom(ab.final_state, t.not_atom(0, 1)));
  EXPECT_TRUE(has_atom(ab.final_state, t.not_atom(1, 1)));
  EXPECT_EQ(search::solve(t.task).status, search::Status::Exhausted);
  const CopyTask f = build_copy_task(m, {full_state(m, {-1})});
  EXPECT_TRUE(search::simulate(f.task, actions_named(f.task, {"(a)", "(b)"})).reaches_goal);
}

// One state alone: everything that differs nowhere is shared, and the
// precondition of switch-off-l2 holds (lamp l2 is there in s0).
TEST(CopyTask, OneStateSharesEverythingItChanges) {
  const GroundModel m = lamps_model();
  const CopyTask t = build_copy_task(m, {lamp_states(m)[0]});
  EXPECT_EQ(t.copied_atoms, 0u);
  EXPECT_EQ(t.shared_atoms, 5u);
  EXPECT_EQ(t.task.num_actions(), 3u);
}

// Goal clause (or (q) (p)) with p static: s0 (p true) satisfies it by p;
// s1 needs q, which action a adds. The goal action sets the clause's atom
// of copy 1 under q, and nothing applies after it.
TEST(CopyTask, GoalClausesThroughTheGoalAction) {
  GroundModel m;
  m.atom_text = {"", "(p)", "(q)"};
  m.initial = {-1, 0, -1};
  m.actions.push_back({"(a)", {}, {2}, {}});
  m.goal_clauses = {{2, 1}};
  const CopyTask t = build_copy_task(m, {full_state(m, {1}), full_state(m, {-1})});
  ASSERT_EQ(t.task.num_actions(), 2u);
  EXPECT_EQ(t.action_of, (std::vector<int>{0, -1}));
  EXPECT_FALSE(search::simulate(t.task, actions_named(t.task, {"(kovrin-reach-goal)"})).reaches_goal);
  const auto plan = actions_named(t.task, {"(a)", "(kovrin-reach-goal)"});
  EXPECT_TRUE(search::simulate(t.task, plan).reaches_goal);
  EXPECT_FALSE(search::simulate(t.task, actions_named(t.task, {"(a)", "(kovrin-reach-goal)", "(a)"})).applicable);
  EXPECT_EQ(original_plan(t, plan), (std::vector<int>{0}));
}

// A static goal literal false in one state: no plan, and the search says so.
TEST(CopyTask, StaticGoalFalseSomewhereHasNoPlan) {
  GroundModel m;
  m.atom_text = {"", "(p)", "(q)"};
  m.initial = {-1, 0, -1};
  m.actions.push_back({"(a)", {}, {2}, {}});
  m.goal = {1, 2};
  const CopyTask both = build_copy_task(m, {full_state(m, {1}), full_state(m, {-1})});
  EXPECT_EQ(search::solve(both.task).status, search::Status::Exhausted);
  const CopyTask one = build_copy_task(m, {full_state(m, {1})});
  EXPECT_EQ(search::solve(one.task).status, search::Status::Solved);
}

TEST(CopyTask, RefusesNoStateAndStatesOfTheWrongSize) {
  const GroundModel m = lamps_model();
  EXPECT_THROW(build_copy_task(m, {}), std::invalid_argument);
  EXPECT_THROW(build_copy_task(m, {FullState(3, 0)}), std::invalid_argument);
}

}  // namespace
