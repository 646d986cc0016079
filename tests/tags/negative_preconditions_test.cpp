// Negated preconditions on atoms that actions change (-npre) are required as
// known false: plans found for the translation hold in every initial state
// and never apply an action whose negated precondition fails in one of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

struct Case {
  const char* domain;
  const char* problem;
  bool in_fixtures;
  bool has_plan;  // whether the -t0 translation has a plan
};

std::string path_of(const Case& c, const char* file) { return c.in_fixtures ? fixture(file) : benchmark(file); }

std::optional<ClassicalProblem> translate(const Case& c, std::vector<std::string> options) {
  options.push_back(path_of(c, c.domain));
  options.push_back(path_of(c, c.problem));
  KovrinRun run = run_kovrin(options);
  EXPECT_EQ(run.status, 0) << run.err;
  ClassicalParse parsed = parse_classical(run.files["new-d.pddl"], run.files["new-p.pddl"]);
  EXPECT_TRUE(parsed.problem.has_value()) << parsed.error;
  return parsed.problem;
}

std::optional<ConformantProblem> original(const Case& c) {
  ConformantLoad load = load_conformant(path_of(c, c.domain), path_of(c, c.problem), true);
  EXPECT_TRUE(load.problem.has_value()) << load.error;
  return load.problem;
}

void solve_and_simulate(const Case& c) {
  SCOPED_TRACE(c.problem);
  std::optional<ClassicalProblem> translated = translate(c, {"-t0", "-npre"});
  std::optional<ConformantProblem> uncertain = original(c);
  ASSERT_TRUE(translated && uncertain);
  SearchResult search = bfs_search(*translated, 300000);
  if (!c.has_plan) {
    EXPECT_EQ(search.status, SearchStatus::NoPlan);
    // Nor has the translation without tags.
    std::optional<ClassicalProblem> plain = translate(c, {"-npre"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(bfs_search(*plain, 300000).status, SearchStatus::NoPlan);
    return;
  }
  ASSERT_EQ(search.status, SearchStatus::Solved);
  PlanCheck replay = check_plan(*translated, search.plan);
  EXPECT_TRUE(replay.ok) << replay.message;
  SimResult sim = simulate(*uncertain, search.plan);
  EXPECT_TRUE(sim.ok) << sim.message;
  EXPECT_EQ(sim.states_checked, initial_states(*uncertain).states.size());
  EXPECT_GT(sim.states_checked, 1u);
}

TEST(NegativePreconditions, FixturesSolvedAndSimulated) {
  const Case cases[] = {
      // locked is unknown initially; pulling both levers unlocks in every
      // state, and only the merge of the two makes pass applicable.
      {"tags/lever-domain.pddl", "tags/lever-problem.pddl", true, true},
      // pass needs locked false, which no action makes true.
      {"tags/stuck-domain.pddl", "tags/stuck-problem.pddl", true, false},
  };
  for (const Case& c : cases) solve_and_simulate(c);
}

TEST(NegativePreconditions, LeverPlansByHand) {
  const Case lever{"tags/lever-domain.pddl", "tags/lever-problem.pddl", true, true};
  std::optional<ClassicalProblem> translated = translate(lever, {"-t0", "-npre"});
  std::optional<ConformantProblem> uncertain = original(lever);
  ASSERT_TRUE(translated && uncertain);
  const std::vector<std::string> good = {"PULL-A", "PULL-B", "merge_-LOCKED___1", "PASS"};
  EXPECT_TRUE(check_plan(*translated, good).ok) << check_plan(*translated, good).message;
  SimResult sim = simulate(*uncertain, good);
  EXPECT_TRUE(sim.ok) << sim.message;
  EXPECT_EQ(sim.states_checked, 4u);  // which lever, locked or not
  // One lever unlocks in half of the states; relocking undoes the merge.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"PULL-A", "PASS"}, {"PULL-A", "PULL-B", "merge_-LOCKED___1", "RELOCK", "PASS"}}) {
    EXPECT_FALSE(check_plan(*translated, bad).ok) << bad.size();
    EXPECT_FALSE(simulate(*uncertain, bad).ok) << bad.size();
  }
}

TEST(NegativePreconditions, BenchmarksSolvedAndSimulated) {
  SKIP_WITHOUT_BENCHMARKS();
  const Case cases[] = {
      {"conformant-pb/btc/domain.pddl", "conformant-pb/btc/p002.pddl", false, true},
      {"conformant-pb/btc/domain.pddl", "conformant-pb/btc/p003.pddl", false, true},
      {"conformant-pond/btc/domain.adapted.pddl", "conformant-pond/btc/p002.adapted.pddl", false, true},
      // Five bombs and one toilet that clogs at every dunk.
      {"conformant-pb/bomb/domain.pddl", "conformant-pb/bomb/p5-1.pddl", false, true},
  };
  for (const Case& c : cases) solve_and_simulate(c);
}

// Dunking twice without flushing needs the toilet known unclogged again.
TEST(NegativePreconditions, ClogBlocksTheSecondDunk) {
  SKIP_WITHOUT_BENCHMARKS();
  const Case btc{"conformant-pb/btc/domain.pddl", "conformant-pb/btc/p002.pddl", false, true};
  std::optional<ClassicalProblem> translated = translate(btc, {"-t0", "-npre"});
  std::optional<ConformantProblem> uncertain = original(btc);
  ASSERT_TRUE(translated && uncertain);
  const std::vector<std::string> twice = {"DUNK_P0_B0_T0", "DUNK_P1_B0_T0", "merge_DEFUSED_B0___1"};
  EXPECT_FALSE(check_plan(*translated, twice).ok);
  SimResult sim = simulate(*uncertain, twice);
  EXPECT_FALSE(sim.ok);
  EXPECT_NE(sim.message.find("precondition not CLOG_T0"), std::string::npos) << sim.message;
  const std::vector<std::string> flushed = {"DUNK_P0_B0_T0", "FLUSH_T0", "DUNK_P1_B0_T0", "merge_DEFUSED_B0___1"};
  EXPECT_TRUE(check_plan(*translated, flushed).ok) << check_plan(*translated, flushed).message;
  EXPECT_TRUE(simulate(*uncertain, flushed).ok);
}

}  // namespace
