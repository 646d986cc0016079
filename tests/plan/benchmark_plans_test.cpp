// Plans kovrin-plan prints for small benchmark problems, run one by one in
// every initial state the problem allows: the tag translations' plans and the
// sampling loop's alike must reach the goal everywhere, whatever its SAT
// check said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

// "(goto-light l1 l2)" as kovrin names the action: "goto-light_l1_l2".
std::string action_name(const std::string& step) {
  std::string name;
  for (char c : step) {
    if (c == '(' || c == ')') continue;
    name += c == ' ' ? '_' : c;
  }
  return name;
}

const char* const kGoalAction = "make_end_disj_goal";

struct Case {
  const char* domain;
  const char* problem;
  bool negative_preconditions;
};

// Width-1 problems the tag translation solves and problems of larger width
// that only sampling solves.
const Case kCases[] = {
    {"conformant-pb/coins/domain.pddl", "conformant-pb/coins/p01.pddl", false},
    {"conformant-cff/bomb/domain.pddl", "conformant-cff/bomb/p5-1.pddl", true},
    {"conformant-pb/blocks/domain.pddl", "conformant-pb/blocks/b2.pddl", false},
    {"conformant-pb/raos-keys/d2.pddl", "conformant-pb/raos-keys/p2.pddl", false},
    {"conformant-pb/sortnet/domain.pddl", "conformant-pb/sortnet/p02.pddl", false},
    {"conformant-pb/new-ring/d2.pddl", "conformant-pb/new-ring/p2.pddl", false},
    {"conformant-pb/1-dispose-nodisappear/d2-2.pddl", "conformant-pb/1-dispose-nodisappear/p2-2.pddl", false},
    {"conformant-pb/to-trash/d4-2.pddl", "conformant-pb/to-trash/p4-2.pddl", false},
};

TEST(BenchmarkPlans, EveryPrintedPlanHoldsInEveryInitialState) {
  SKIP_WITHOUT_BENCHMARKS();
  for (const Case& c : kCases) {
    const std::string d = benchmark(c.domain), p = benchmark(c.problem);
    ConformantLoad original = load_conformant(d, p, c.negative_preconditions);
    ASSERT_TRUE(original.problem) << p << ": " << original.error;
    bool has_goal_action = false;
    for (const GroundAction& a : original.problem->actions) has_goal_action |= a.original == kGoalAction;
    for (const char* mode : {"portfolio", "sample"}) {
      SCOPED_TRACE(std::string(c.problem) + " --mode " + mode);
      KovrinRun r = run_program(KOVRIN_PLAN_BINARY, {"--mode", mode, "--time-limit", "60", d, p});
      ASSERT_EQ(r.status, 0) << r.err;
      std::vector<std::string> plan;
      for (const std::string& step : lines_of(r.out)) plan.push_back(action_name(step));
      ASSERT_FALSE(plan.empty());
      // A disjunctive goal holds when the action the front end compiles it
      // into applies at the end; it sets the goal atom the simulator reads.
      if (has_goal_action) plan.push_back(kGoalAction);
      SimResult sim = simulate(*original.problem, plan);
      EXPECT_TRUE(sim.ok) << sim.message << "\n" << r.out;
      // Every step names an action of the problem: nothing of the
      // translation is left in a printed plan.
      EXPECT_EQ(sim.skipped_steps, 0u) << r.out;
    }
  }
}

}  // namespace
