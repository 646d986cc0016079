// The front end as the program runs it: messages and exit statuses of bad
// input, and both file orders.
#include <algorithm>

#include "pddl/frontend_support.h"

namespace {

// Runs the whole program on pairs of fixture files and checks its exit status and what it prints.
// The table-driven test takes the expected lines from E2ECase, puts the real paths in place of the
// marks and looks for the lines in order with a moving iterator, so other output may stand between
// them. Two plain tests then check a good pair for the absence of error lines, and compare the
// runs of one pair in both file orders by status, written files and grounding figures.
struct E2ECase;
// gtest finds PrintTo by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const E2ECase& c, std::ostream* os);

struct E2ECase {
  const char* first;
  const char* second;
  // Expected exit status of the process; two files with a syntax error each give 2, one gives 1.
  int status;
  std::vector<std::string> lines;  // in this order among the output lines; "@1"/"@2" stand for the paths
};

void PrintTo(const E2ECase& c, std::ostream* os) { *os << c.first << " " << c.second; }

class FrontEndRuns : public testing::TestWithParam<E2ECase> {};

TEST_P(FrontEndRuns, MessagesAndStatus) {
  const E2ECase& c = GetParam();
  const std::string first = fixture(std::string("pddl/") + c.first);
  const std::string second = fixture(std::string("pddl/") + c.second);
  KovrinRun run = run_kovrin({first, second});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  std::vector<std::string> out = lines_of(run.out);
  // Start of the part of the output not yet matched. It only moves forward, which is what turns
  // the search into a check of the order.
  auto at = out.begin();
  for (std::string want : c.lines) {
    // `want` is a copy, so the table entry keeps its marks. "@1:4: parse error" becomes the path
    // of the first file followed by ":4: parse error".
    for (size_t p; (p = want.find("@1")) != std::string::npos;) want.replace(p, 2, first);
    for (size_t p; (p = want.find("@2")) != std::string::npos;) want.replace(p, 2, second);
    // Compares whole lines, so a message with extra text before or after it does not count as
    // found.
    auto found = std::find(at, out.end(), want);
    EXPECT_NE(found, out.end()) << "missing or out of order: " << want << "\n" << run.out;
    // After a miss the position stays where it was, so the lines that follow are still looked for
    // and one missing line does not make them fail too.
    if (found != out.end()) at = found + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FrontEndRuns,
    testing::Values(
        E2ECase{"simple-d.pddl", "simple-p.pddl", 0,
                {"REGISTER (entering): parse()", "predicates size = 1 for name = P",
                 "predicates size = 2 for name = Q", "Parsed: @1", "Parsed: @2"}},
        // Syntax errors in both files: each is reported, both files are read,
        // and the statuses add up.
        E2ECase{"syntax-error-d.pddl", "syntax-error-p.pddl", 2,
                {"predicates size = 1 for name = P", "@1:4: parse error", "Parsed: @1", "@2:4: parse error",
                 "Parsed: @2"}},
        E2ECase{"simple-d.pddl", "syntax-error-p.pddl", 1, {"Parsed: @1", "@2:4: parse error", "Parsed: @2"}},
        E2ECase{"simple-d.pddl", "misspelled-object-p.pddl", 1,
                {"Parsed: @1", "parser(idMatchArgsVars): no object for OO2", "Parsed: @2",
                 "FATAL: parser(idMatchArgsVars): no object for OO2"}},
        E2ECase{"simple-d.pddl", "undeclared-predicate-p.pddl", 1,
                {"Parsed: @1", "parser(idMatchArgsVars): no predicate for PP", "Parsed: @2",
                 "FALTAL: parser(idMatchArgsVars): no predicate for PP"}},
        E2ECase{"effect-and-observe-d.pddl", "simple-p.pddl", 1,
                {"ERROR: schema LOOK has both :effect and :observe"}},
        E2ECase{"unbound-variable-d.pddl", "simple-p.pddl", 1,
                {"parser(idMatchArgsVars): no variable for ?Y", "Parsed: @1", "Parsed: @2",
                 "ERROR: variable ?Y is not in scope in schema A"}},
        E2ECase{"simple-d.pddl", "unbound-variable-p.pddl", 1,
                {"Parsed: @1", "parser(idMatchArgsVars): no variable for ?X", "Parsed: @2",
                 "ERROR: variable ?X is not in scope in the initial situation"}},
        // The run stops for the syntax error alone.
        E2ECase{"unbound-then-syntax-error-d.pddl", "simple-p.pddl", 1,
                {"parser(idMatchArgsVars): no variable for ?Y", "@1:6: parse error", "Parsed: @1", "Parsed: @2"}},
        E2ECase{"type-cycle-d.pddl", "simple-p.pddl", 1,
                {"Parsed: @2", "ERROR: the type hierarchy has a cycle through type A"}},
        // A problem read before its domain.
        E2ECase{"simple-p.pddl", "simple-d.pddl", 0,
                {"parser(idMatchArgsVars): no predicate for P", "parser(idMatchArgsVars): no predicate for Q",
                 "Parsed: @1", "predicates size = 1 for name = P", "Parsed: @2"}}));

TEST(FrontEndRuns, NoErrorLinesForAGoodPair) {
  KovrinRun run = run_kovrin({fixture("pddl/forall-effect-d.pddl"), fixture("pddl/forall-effect-p.pddl")});
  EXPECT_EQ(run.out.find("parse error"), std::string::npos);
  EXPECT_EQ(run.out.find("no object"), std::string::npos);
  EXPECT_EQ(run.out.find("unexpected formula type"), std::string::npos);
}

// Quantified effects range over the problem's objects whichever file comes
// first: the two orders give the same translation.
TEST(FrontEndRuns, FileOrderDoesNotChangeTheResult) {
  KovrinRun domain_first = run_kovrin({fixture("pddl/forall-effect-d.pddl"), fixture("pddl/forall-effect-p.pddl")});
  KovrinRun problem_first = run_kovrin({fixture("pddl/forall-effect-p.pddl"), fixture("pddl/forall-effect-d.pddl")});
  // Only equality is asked for here; that the runs produced something is left to the check on the
  // atoms at the end.
  EXPECT_EQ(domain_first.status, problem_first.status);
  EXPECT_EQ(domain_first.files, problem_first.files);
  // Keeps just the lines that start with "GENERAL: ". The rest of the output depends on the order
  // by nature, for example the "Parsed:" lines.
  auto grounding = [](const std::string& out) {
    std::string s;
    for (const std::string& line : lines_of(out))
      if (line.rfind("GENERAL: ", 0) == 0) s += line + "\n";
    return s;
  };
  EXPECT_EQ(grounding(domain_first.out), grounding(problem_first.out));
  // Two empty strings would also be equal, so one known figure must be present.
  EXPECT_NE(grounding(domain_first.out).find("GENERAL: number of atoms = 7"), std::string::npos)
      << domain_first.out;
}

}  // namespace
