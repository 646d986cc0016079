// hmax, hadd and FF values and helpful actions on hand-made tasks.
#include <gtest/gtest.h>

#include <functional>

#include "search/relaxation.h"
#include "search/state_registry.h"
#include "search/task.h"

namespace {

using namespace search;

constexpr int64_t kInf = RelaxedHeuristic::kInfinite;

struct HeuristicCase {
  const char* name;
  std::function<Task()> make;
  int64_t hmax, hadd, ff;
  std::vector<uint32_t> preferred;
};

const std::vector<HeuristicCase> kCases = {
    // a -A(1)-> b, a -B(2)-> c, {b, c} -C(3)-> g.
    {"Chain",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), bb = b.add_atom("b"), c = b.add_atom("c"), g = b.add_atom("g");
       b.add_action("A", {a}, {}, 1);
       b.add_effect({bb}, {});
       b.add_action("B", {a}, {}, 2);
       b.add_effect({c}, {});
       b.add_action("C", {bb, c}, {}, 3);
       b.add_effect({g}, {});
       b.set_init({a});
       b.set_goal({g});
       return std::move(b).build();
     },
     5, 6, 6, {0, 1}},
    // X makes m, which both Y1 and Y2 need: hadd counts X twice, FF once.
    {"SharedSubgoal",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), m = b.add_atom("m"), g1 = b.add_atom("g1"), g2 = b.add_atom("g2");
       b.add_action("X", {a});
       b.add_effect({m}, {});
       b.add_action("Y1", {m});
       b.add_effect({g1}, {});
       b.add_action("Y2", {m});
       b.add_effect({g2}, {});
       b.set_init({a});
       b.set_goal({g1, g2});
       return std::move(b).build();
     },
     2, 4, 3, {0}},
    // W adds k and, when k held before, g. Relaxed, the rule's operator needs
    // W's precondition and k: cost 1 + 0 + 1. The relaxed plan uses both of
    // W's rules but counts W once; W is helpful through its unconditional rule.
    {"ConditionalEffect",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), k = b.add_atom("k"), g = b.add_atom("g");
       b.add_action("W", {a});
       b.add_rule({k}, {}, {g}, {});
       b.add_effect({k}, {});
       b.set_init({a});
       b.set_goal({g});
       return std::move(b).build();
     },
     2, 2, 1, {0}},
    // The rule's condition is reached only through V (cost 5): g costs
    // 1 + 5 for hmax and hadd alike; W is not helpful, as its rule's
    // condition is false, but V is.
    {"ConditionReachedByAnotherAction",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), k = b.add_atom("k"), g = b.add_atom("g");
       b.add_action("W", {a});
       b.add_rule({k}, {}, {g}, {});
       b.add_action("V", {}, {}, 5);
       b.add_effect({k}, {});
       b.set_init({a});
       b.set_goal({g});
       return std::move(b).build();
     },
     6, 6, 6, {1}},
    // Negative preconditions are ignored relaxed: N looks applicable, is
    // counted, but is not helpful since it is not applicable.
    {"NegativePreconditionIgnored",
     [] {
       TaskBuilder b;
       const Atom blocked = b.add_atom("blocked"), g = b.add_atom("g");
       b.add_action("N", {}, {blocked}, 4);
       b.add_effect({g}, {});
       b.set_init({blocked});
       b.set_goal({g});
       return std::move(b).build();
     },
     4, 4, 4, {}},
    {"DeadEnd",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), g = b.add_atom("g"), h = b.add_atom("h");
       b.add_action("A", {g});
       b.add_effect({h}, {});
       b.set_init({a});
       b.set_goal({h});
       return std::move(b).build();
     },
     kInf, kInf, kInf, {}},
    // Goal true initially; only the negative goal is false and ignored.
    {"GoalHolds",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), c = b.add_atom("c");
       b.add_action("A", {a});
       b.add_effect({c}, {a});
       b.set_init({a, c});
       b.set_goal({a}, {c});
       return std::move(b).build();
     },
     0, 0, 0, {}},
    // Zero-cost actions: the relaxed plan has both, worth 0.
    {"ZeroCost",
     [] {
       TaskBuilder b;
       const Atom a = b.add_atom("a"), m = b.add_atom("m"), g = b.add_atom("g");
       b.add_action("A", {a}, {}, 0);
       b.add_effect({m}, {});
       b.add_action("B", {m}, {}, 0);
       b.add_effect({g}, {});
       b.set_init({a});
       b.set_goal({g});
       return std::move(b).build();
     },
     0, 0, 0, {0}},
};

void PrintTo(const HeuristicCase& c, std::ostream* os) { *os << c.name; }

class Heuristics : public ::testing::TestWithParam<HeuristicCase> {};

TEST_P(Heuristics, ValuesAndHelpfulActionsInTheInitialState) {
  const HeuristicCase& c = GetParam();
  const Task task = c.make();
  std::vector<Word> s(std::max<size_t>(words_for(task.num_atoms()), 1), 0);
  for (Atom p : task.init()) set_atom(s.data(), p);
  RelaxedHeuristic hmax(task, RelaxedKind::Max), hadd(task, RelaxedKind::Add), ff(task, RelaxedKind::FF);
  // Twice each: the second evaluation must not see the first one's counters.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(hmax.evaluate(s.data()), c.hmax);
    EXPECT_EQ(hadd.evaluate(s.data()), c.hadd);
    EXPECT_EQ(ff.evaluate(s.data()), c.ff);
    EXPECT_EQ(ff.preferred(), c.preferred);
  }
}

INSTANTIATE_TEST_SUITE_P(Relaxation, Heuristics, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Relaxation, ValuesFollowTheState) {
  // A line 0 - 1 - 2 - 3 walked by move actions; goal at 3.
  TaskBuilder b;
  std::vector<Atom> at;
  for (int i = 0; i < 4; ++i) at.push_back(b.add_atom("at" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) {
    b.add_action("fwd", {at[i]});
    b.add_effect({at[i + 1]}, {at[i]});
    b.add_action("back", {at[i + 1]});
    b.add_effect({at[i]}, {at[i + 1]});
  }
  b.set_init({at[0]});
  b.set_goal({at[3]});
  const Task task = std::move(b).build();
  RelaxedHeuristic ff(task);
  for (int i = 0; i < 4; ++i) {
    std::vector<Word> s(1, 0);
    set_atom(s.data(), at[i]);
    EXPECT_EQ(ff.evaluate(s.data()), 3 - i);
    // Helpful: the forward move out of i (action 2i), none at the goal.
    EXPECT_EQ(ff.preferred(), i < 3 ? std::vector<uint32_t>{static_cast<uint32_t>(2 * i)} : std::vector<uint32_t>{});
  }
}

}  // namespace
