// Inputs that once broke the program (found by fuzzing or by hand): each must
// end with a clear message and a clean exit status, and write no output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

struct Case {
  const char* name;
  std::string domain, problem;
  int status;
  std::vector<std::string> messages;  // lines expected on standard output
};

TEST(Regressions, EndCleanlyWithAMessage) {
  const std::vector<Case> cases = {
      // A macro used with fewer arguments kept the macro's parameter
      // positions, so the left-out parameters silently took the values of the
      // action's own parameters.
      {"macro short of arguments in an action", "regress/macro-missing-arg-d.pddl",
       "regress/macro-missing-arg-p.pddl", 1,
       {"ERROR: variable ?B is not in scope in schema ACT", "ERROR: variable ?C is not in scope in schema ACT"}},
      {"macro short of arguments in the goal", "regress/macro-full-d.pddl", "regress/macro-missing-arg-goal-p.pddl", 1,
       {"ERROR: variable ?B is not in scope in the goal", "ERROR: variable ?C is not in scope in the goal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KovrinRun run = run_kovrin({fixture(c.domain), fixture(c.problem)}, 60);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (const std::string& m : c.messages) EXPECT_TRUE(has_line(run.out, m)) << m << "\n" << run.out;
    EXPECT_TRUE(run.files.empty());
  }
}

// The same macro with every argument given still translates.
TEST(Regressions, MacroWithAllArgumentsStillWorks) {
  KovrinRun run = run_kovrin({fixture("regress/macro-full-d.pddl"), fixture("regress/macro-missing-arg-p.pddl")}, 60);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("no variable for"), std::string::npos);
  EXPECT_EQ(run.files.count("new-d.pddl"), 1u);
}

}  // namespace
