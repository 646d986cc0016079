// Plans of the tag translation are plans of the uncertain problem: the
// translation of small problems is solved breadth-first, the plan replayed
// on the translation and, without its merges, simulated in every initial
// state of the original problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

struct Translated {
  std::optional<ClassicalProblem> classical;
  std::optional<ConformantProblem> original;
};

Translated translate(const std::string& domain, const std::string& problem, std::vector<std::string> options) {
  Translated t;
  options.push_back(domain);
  options.push_back(problem);
  KovrinRun run = run_kovrin(options);
  EXPECT_EQ(run.status, 0) << run.err;
  ClassicalParse c = parse_classical(run.files["new-d.pddl"], run.files["new-p.pddl"], "new-d.pddl", "new-p.pddl");
  EXPECT_TRUE(c.problem.has_value()) << c.error;
  t.classical = c.problem;
  ConformantLoad original = load_conformant(domain, problem);
  EXPECT_TRUE(original.problem.has_value()) << original.error;
  t.original = original.problem;
  return t;
}

std::string tag_fixture(const std::string& name, const char* part) {
  return fixture("tags/" + name + "-" + part + ".pddl");
}

// Two one-of groups bear on g; reset undoes g when h holds.
TEST(SoundPlans, HandMadePlansOfTwoGroups) {
  Translated t = translate(tag_fixture("two-groups", "domain"), tag_fixture("two-groups", "problem"), {"-t0"});
  ASSERT_TRUE(t.classical && t.original);
  const std::vector<std::string> good = {"FA1", "FA2", "merge_G___1"};
  EXPECT_TRUE(check_plan(*t.classical, good).ok) << check_plan(*t.classical, good).message;
  SimResult sim = simulate(*t.original, good);
  EXPECT_TRUE(sim.ok) << sim.message;
  EXPECT_EQ(sim.states_checked, 8u);  // 2 x 2 x (h or not)
  EXPECT_EQ(sim.skipped_steps, 1u);
  // After reset g may be false again: the translation must not know g under
  // a1 and a2 any more, so the merge no longer concludes it.
  const std::vector<std::string> bad = {"FA1", "FA2", "RESET", "merge_G___1"};
  EXPECT_FALSE(simulate(*t.original, bad).ok);
  EXPECT_FALSE(check_plan(*t.classical, bad).ok);
}

struct Case {
  const char* domain;
  const char* problem;
  bool in_fixtures;
  bool expect_plan;  // width 1 with a conformant plan: the search must find one
};

// With options beyond -t0 a plan is not required, but one found must hold.
void solve_and_simulate(const Case& c, size_t max_states, const std::vector<std::string>& options = {"-t0"}) {
  const std::string d = c.in_fixtures ? fixture(c.domain) : benchmark(c.domain);
  const std::string p = c.in_fixtures ? fixture(c.problem) : benchmark(c.problem);
  SCOPED_TRACE(p);
  Translated t = translate(d, p, options);
  ASSERT_TRUE(t.classical && t.original);
  SearchResult search = bfs_search(*t.classical, max_states);
  if (c.expect_plan && options.size() == 1) {
    ASSERT_EQ(search.status, SearchStatus::Solved);
  }
  if (search.status != SearchStatus::Solved) return;
  PlanCheck replay = check_plan(*t.classical, search.plan);
  EXPECT_TRUE(replay.ok) << replay.message;
  SimResult sim = simulate(*t.original, search.plan);
  EXPECT_TRUE(sim.ok) << sim.message;
}

TEST(SoundPlans, FixturesSolvedAndSimulated) {
  const Case cases[] = {
      {"tags/two-groups-domain.pddl", "tags/two-groups-problem.pddl", true, true},
      {"tags/one-group-domain.pddl", "tags/one-group-problem.pddl", true, true},
      {"tags/width-one-domain.pddl", "tags/width-one-problem.pddl", true, true},
      {"tags/unknown-domain.pddl", "tags/unknown-problem.pddl", true, true},
      // The one-of group is rejected (lit l2 is not relevant to -lit l1): the
      // plan found needs no merge.
      {"output/lamps-d.pddl", "output/lamps-p.pddl", true, false},
  };
  for (const Case& c : cases) solve_and_simulate(c, 200000);
}

TEST(SoundPlans, BenchmarksSolvedAndSimulated) {
  SKIP_WITHOUT_BENCHMARKS();
  // Width as "STAT Max-width: " prints it; every width-1 instance here has a
  // conformant plan.
  const Case cases[] = {
      {"conformant-pb/ring/d1.pddl", "conformant-pb/ring/p1.pddl", false, false},
      {"conformant-pb/ring/d4.pddl", "conformant-pb/ring/p4.pddl", false, false},
      {"conformant-pb/coins/domain.pddl", "conformant-pb/coins/p01.pddl", false, true},
      {"conformant-pond/coins/domain.pddl", "conformant-pond/coins/p01.pddl", false, true},
      {"conformant-pb/dispose/domain.pddl", "conformant-pb/dispose/p02_01.pddl", false, true},
      {"conformant-pb/uts-k/domain.pddl", "conformant-pb/uts-k/k01.pddl", false, true},
      {"conformant-pb/uts-l/domain.pddl", "conformant-pb/uts-l/l01.pddl", false, true},
      {"conformant-pb/uts-r/domain.pddl", "conformant-pb/uts-r/r01.pddl", false, true},
      {"conformant-pb/sortnet/domain.pddl", "conformant-pb/sortnet/p01.pddl", false, false},
      {"conformant-pb/sortnet/domain.pddl", "conformant-pb/sortnet/p02.pddl", false, false},
      {"conformant-pb/bt/domain.pddl", "conformant-pb/bt/p002.pddl", false, true},
      {"conformant-pb/safe/domain.pddl", "conformant-pb/safe/p5.pddl", false, true},
      {"conformant-pb/cube-center/d3-2.pddl", "conformant-pb/cube-center/p3-2.pddl", false, true},
      {"conformant-pb/look-and-grab/d2-1-1.pddl", "conformant-pb/look-and-grab/p2-1-1.pddl", false, true},
  };
  for (const Case& c : cases) solve_and_simulate(c, 300000);
  // Full propagation, the cancellation of every tag, merges for every literal.
  for (const char* option : {"-fp", "-sc", "-mog"})
    for (const Case& c : cases) solve_and_simulate(c, 300000, {"-t0", option});
}

}  // namespace
