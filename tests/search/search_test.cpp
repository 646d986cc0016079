// The search on hand-made and generated tasks, under both algorithms; every
// plan accepted is checked by simulation.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

#include "search/search.h"
#include "search/task.h"
#include "generated_tasks.h"

namespace {

using namespace search;

void expect_valid(const Task& task, const SearchResult& r) {
  ASSERT_EQ(r.status, Status::Solved);
  const SimulationResult sim = simulate(task, r.plan);
  EXPECT_TRUE(sim.applicable) << "fails at step " << sim.failed_step;
  EXPECT_TRUE(sim.reaches_goal);
  int64_t cost = 0;
  for (uint32_t a : r.plan) cost += task.cost(a);
  EXPECT_EQ(r.plan_cost, cost);
}

struct SearchCase {
  const char* name;
  std::function<Task()> make;
  Status status;
  std::optional<std::vector<uint32_t>> plan;  // when only one plan can come out
};

const std::vector<SearchCase> kCases = {
    {"GoalHoldsInitially",
     [] {
       TaskBuilder b;
       const Atom p = b.add_atom("p"), q = b.add_atom("q");
       b.add_action("a", {p});
       b.add_effect({q}, {p});
       b.set_init({p});
       b.set_goal({p}, {q});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{}},
    // The goal needs q and not p; only the rule conditioned on p, which the
    // same action deletes, adds q.
    {"ConditionOnDeletedAtom",
     [] {
       TaskBuilder b;
       const Atom p = b.add_atom("p"), q = b.add_atom("q");
       b.add_action("a", {});
       b.add_effect({}, {p});
       b.add_rule({p}, {}, {q}, {});
       b.set_init({p});
       b.set_goal({q}, {p});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{0}},
    // Only b makes s, and it deletes p, which the goal needs; its rule on r
    // adds p back, and the add wins.
    {"AddBeatsDelete",
     [] {
       TaskBuilder b;
       const Atom p = b.add_atom("p"), r = b.add_atom("r"), s = b.add_atom("s");
       b.add_action("b", {});
       b.add_effect({s}, {p});
       b.add_rule({r}, {}, {p}, {});
       b.set_init({p, r});
       b.set_goal({p, s});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{0}},
    // lock makes open impossible for good; open needs the door unlocked.
    {"NegativePrecondition",
     [] {
       TaskBuilder b;
       const Atom locked = b.add_atom("locked"), opened = b.add_atom("open");
       b.add_action("lock", {}, {locked});
       b.add_effect({locked}, {});
       b.add_action("open", {}, {locked});
       b.add_effect({opened}, {});
       b.set_init({});
       b.set_goal({opened});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{1}},
    // A switch: press turns the light on when off, off when on; finish needs
    // it on; the goal wants finished with the light off: press, finish, press.
    {"NegativeCondition",
     [] {
       TaskBuilder b;
       const Atom light = b.add_atom("light"), done = b.add_atom("done");
       b.add_action("press", {});
       b.add_rule({}, {light}, {light}, {});
       b.add_rule({light}, {}, {}, {light});
       b.add_action("finish", {light});
       b.add_effect({done}, {});
       b.set_init({});
       b.set_goal({done}, {light});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{0, 1, 0}},
    // Two actions reach the goal alike: the first in order is taken.
    {"TieGoesToTheFirstAction",
     [] {
       TaskBuilder b;
       const Atom g = b.add_atom("g");
       b.add_action("first", {});
       b.add_effect({g}, {});
       b.add_action("second", {});
       b.add_effect({g}, {});
       b.set_goal({g});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{0}},
    {"NoAtoms",
     [] {
       TaskBuilder b;
       b.add_action("a", {});
       return std::move(b).build();
     },
     Status::Solved, std::vector<uint32_t>{}},
    // Unreachable even relaxed: the initial state is a dead end.
    {"DeadEndInitially",
     [] {
       TaskBuilder b;
       const Atom p = b.add_atom("p"), g = b.add_atom("g");
       b.add_action("a", {g});
       b.add_effect({p}, {});
       b.set_goal({p});
       return std::move(b).build();
     },
     Status::Exhausted, std::nullopt},
    // Reachable relaxed, not really: all 2^3 states must be seen.
    {"ExhaustedAfterAllStates", [] { return search_tests::blocked_toggles(3); }, Status::Exhausted, std::nullopt},
    {"Briefcase", [] { return search_tests::briefcase(4, 6); }, Status::Solved, std::nullopt},
};

struct AlgorithmCase {
  SearchCase task;
  Algorithm algorithm;
};

std::vector<AlgorithmCase> all_cases() {
  std::vector<AlgorithmCase> out;
  for (const SearchCase& c : kCases)
    for (Algorithm a : {Algorithm::Gbfs, Algorithm::EhcThenGbfs}) out.push_back({c, a});
  return out;
}

void PrintTo(const AlgorithmCase& c, std::ostream* os) { *os << c.task.name; }

class Search : public ::testing::TestWithParam<AlgorithmCase> {};

TEST_P(Search, StatusAndPlan) {
  const SearchCase& c = GetParam().task;
  const Task task = c.make();
  SearchOptions o;
  o.algorithm = GetParam().algorithm;
  const SearchResult r = solve(task, o);
  ASSERT_EQ(r.status, c.status) << status_name(r.status);
  if (c.status == Status::Solved) {
    expect_valid(task, r);
    if (c.plan) {
      EXPECT_EQ(r.plan, *c.plan);
    }
    // The same run again gives the same plan.
    EXPECT_EQ(solve(task, o).plan, r.plan);
  } else {
    EXPECT_TRUE(r.plan.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Search, Search, ::testing::ValuesIn(all_cases()), [](const auto& info) {
  return std::string(info.param.task.name) + (info.param.algorithm == Algorithm::Gbfs ? "_Gbfs" : "_Ehc");
});

TEST(Search, ExhaustionStoresEveryReachableStateOnce) {
  const Task task = search_tests::blocked_toggles(4);
  SearchOptions o;
  o.algorithm = Algorithm::Gbfs;
  const SearchResult r = solve(task, o);
  ASSERT_EQ(r.status, Status::Exhausted);
  EXPECT_EQ(r.stats.stored, 16u);
  EXPECT_EQ(r.stats.expanded, 16u);
  // Each of the 16 states has 4 successors by the toggles.
  EXPECT_EQ(r.stats.generated, 16u * 4u);
  // Hill-climbing finds no helpful action (finish never applies) and gives
  // up at once, after storing the initial state.
  o.algorithm = Algorithm::EhcThenGbfs;
  const SearchResult e = solve(task, o);
  EXPECT_EQ(e.status, Status::Exhausted);
  EXPECT_TRUE(e.stats.ehc_failed);
  EXPECT_EQ(e.stats.stored, 17u);
}

TEST(Search, LimitsEndTheSearchWithTheirOwnStatus) {
  // 2^22 states to exhaust: far more than the limits allow.
  const Task task = search_tests::blocked_toggles(22);
  for (Algorithm alg : {Algorithm::Gbfs, Algorithm::EhcThenGbfs}) {
    SearchOptions o;
    o.algorithm = alg;
    o.time_limit_seconds = 0.05;
    SearchResult r = solve(task, o);
    EXPECT_EQ(r.status, Status::TimeLimit);
    EXPECT_TRUE(r.plan.empty());
    EXPECT_GT(r.stats.expanded, 0u);

    o.time_limit_seconds = 60;
    o.memory_limit_bytes = size_t{8} << 20;
    r = solve(task, o);
    EXPECT_EQ(r.status, Status::MemoryLimit);
    EXPECT_GT(r.stats.peak_bytes, o.memory_limit_bytes);
  }
}

TEST(Search, OtherHeuristicsSolveToo) {
  const Task task = search_tests::briefcase(3, 3);
  for (RelaxedKind kind : {RelaxedKind::Add, RelaxedKind::Max}) {
    SearchOptions o;
    o.heuristic = kind;
    expect_valid(task, solve(task, o));
  }
}

TEST(Search, ProgressLines) {
  const Task task = search_tests::briefcase(3, 3);
  std::ostringstream out;
  SearchOptions o;
  o.progress = &out;
  o.progress_interval_seconds = 0;  // a line at every step
  const SearchResult r = solve(task, o);
  expect_valid(task, r);
  EXPECT_NE(out.str().find("expanded"), std::string::npos);
  EXPECT_NE(out.str().find("solved"), std::string::npos);
}

// Two ways to g: b directly, or c then d. Without a hint the search takes b
// (h drops to 0 at once); with the hint (c, d) it walks the hint first and
// meets the goal at its end, expanding the initial state and the state after
// c only. A hint that breaks off (an action out of range, or one whose
// precondition fails) is followed up to there and the search goes on as
// usual.
TEST(Search, HintIsFollowedFirst) {
  TaskBuilder b;
  const Atom g = b.add_atom("g"), m = b.add_atom("m");
  b.add_action("b", {});
  b.add_effect({g}, {});
  b.add_action("c", {});
  b.add_effect({m}, {});
  b.add_action("d", {m});
  b.add_effect({g}, {});
  b.set_goal({g});
  const Task task = std::move(b).build();
  EXPECT_EQ(solve(task).plan, (std::vector<uint32_t>{0}));

  SearchOptions o;
  o.hint = {1, 2};
  SearchResult r = solve(task, o);
  EXPECT_EQ(r.plan, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(r.stats.expanded, 2u);

  for (std::vector<uint32_t> hint : {std::vector<uint32_t>{7, 1, 2}, {2, 1}, {1, 1, 1}}) {
    o.hint = hint;
    r = solve(task, o);
    expect_valid(task, r);
  }
}

}  // namespace
