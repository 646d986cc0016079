// The resets of the front end and of grounding: a problem parsed and
// grounded again in the same process, after another one, gives what it gave
// the first time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "grounding/run_state.h"
#include "pddl/input_checks.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"
#include "pddl/parser.h"
#include "pddl/run_state.h"
#include "pddl/scanner.h"
#include "support/run_kovrin.h"

namespace {

int parse(const std::string& file) {
  lineno = 1;
  _low_yyfile = file;
  scanner_set_input(read_file(fixture("grounding/" + file)));
  return yyparse();
}

// Grounds the pair after both resets, as the driver does before a run: the
// lines grounding prints (the timings left out), then every reachable atom,
// static atom and grounded operator.
std::string ground(const std::string& domain, const std::string& problem) {
  reset_pddl_state();
  reset_grounding_state();
  testing::internal::CaptureStdout();
  const int status = parse(domain) + parse(problem);
  rescue_later();
  checkInput();
  expandSchemaEffects();
  if (status == 0) initialize();
  std::istringstream printed(testing::internal::GetCapturedStdout());
  std::string out = "status " + std::to_string(status) + "\n";
  for (std::string line; std::getline(printed, line);)
    if (line.rfind("REGISTER", 0) != 0) out += line + "\n";
  for (int a : reachable_atoms) out += "reachable " + atomByNumber(a)->name + "\n";
  for (int a : static_atoms) out += "static " + atomByNumber(a)->name + "\n";
  for (const grounded_schema_t& g : grounded_schema) {
    out += "operator " + std::to_string(g.schema_);
    for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) out += " " + std::to_string(g.parameters_[i]);
    out += "\n";
  }
  return out;
}

bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(RunState, AProblemGroundsTheSameAfterAnother) {
  options.trace.verbose = 0;
  const std::string first = ground("push-d.pddl", "push-p.pddl");
  const std::string other = ground("chain-d.pddl", "chain-p.pddl");
  const std::string again = ground("push-d.pddl", "push-p.pddl");
  // The counts of a fresh process (grounding_e2e_test's table).
  for (const char* line : {"GENERAL: number of atoms = 15", "GENERAL: number of reachable atoms = 8",
                           "GENERAL: number of grounded operators = 4"})
    EXPECT_TRUE(has(first, line)) << first;
  for (const char* line : {"GENERAL: number of atoms = 12", "GENERAL: number of reachable atoms = 5",
                           "GENERAL: number of grounded operators = 2"})
    EXPECT_TRUE(has(other, line)) << other;
  EXPECT_EQ(again, first);
  reset_pddl_state();
  reset_grounding_state();
}

}  // namespace
