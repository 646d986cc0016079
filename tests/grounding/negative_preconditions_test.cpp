// Option -npre: negated preconditions on atoms that operators change are
// kept through grounding and required as known false; inputs without them
// translate exactly as without the option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/run_kovrin.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Precondition atoms of the translated action `name`; "?" when it is missing.
std::set<std::string> precondition_of(const ClassicalProblem& p, const std::string& name) {
  for (const ClassicalAction& a : p.actions)
    if (lower(a.name) == lower(name)) {
      std::set<std::string> got;
      for (int x : a.pre_pos) got.insert(p.atoms[x]);
      for (int x : a.pre_neg) got.insert("not " + p.atoms[x]);
      return got;
    }
  return {"?"};
}

struct KeptCase {
  const char* what;
  const char* domain;
  const char* problem;
  int schema_lines;  // both groundings
  int reachable;
  int operators;
  const char* action;
  std::set<std::string> precondition;  // readable names, lower case
  bool grounded_again;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.what; }

class NegativePreconditionsKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(NegativePreconditionsKept, RequiredAsKnownFalse) {
  const KeptCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const std::string d = fixture(std::string("grounding/") + c.domain), p = fixture(std::string("grounding/") + c.problem);
  KovrinRun refused = run_kovrin({d, p});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("\nOption -npre translates them: each one is then required as known false\n"),
            std::string::npos)
      << refused.err;

  KovrinRun run = run_kovrin({"-npre", "-sn", d, p});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(count_prefix(run.out, "schema "), c.schema_lines);
  EXPECT_EQ(has_line(run.out, "Negative preconditions on changed atoms: 1, grounding again"), c.grounded_again);
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of reachable atoms = " + std::to_string(c.reachable))) << run.out;
  EXPECT_TRUE(has_line(run.out, "GENERAL: number of grounded operators = " + std::to_string(c.operators)));
  ClassicalParse parsed = parse_classical(run.files["new-d.pddl"], run.files["new-p.pddl"]);
  ASSERT_TRUE(parsed.problem) << parsed.error;
  EXPECT_EQ(precondition_of(*parsed.problem, c.action), c.precondition);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, NegativePreconditionsKept,
    ::testing::Values(
        // First grounding: needs-not-r in pass 1, pruned in pass 2 once
        // makes-r made r reachable (2 passes); again with r kept (2 passes).
        KeptCase{"negated atom added later", "neg-added-d.pddl", "neg-p.pddl", 8, 3, 2, "NEEDS-NOT-R", {"kn_r"},
                 true},
        // First grounding: p is true initially, needs-not-p is pruned and
        // nothing grows (1 pass); again: needs-not-p adds q (2 passes).
        KeptCase{"negated atom true initially and deleted", "neg-deleted-d.pddl", "neg-p.pddl", 6, 2, 2,
                 "NEEDS-NOT-P", {"kn_p"}, true},
        // p is no longer static, so deletes-p keeps its precondition p.
        KeptCase{"positive precondition on the same atom", "neg-deleted-d.pddl", "neg-p.pddl", 6, 2, 2, "DELETES-P",
                 {"k_p"}, true},
        KeptCase{"negated atom added earlier in the same pass", "neg-added-later-d.pddl", "neg-p.pddl", 8, 3, 2,
                 "NEEDS-NOT-R", {"kn_r"}, true},
        // (c o1) is only a condition and never changed: grounding needs no
        // second round; the instance keeps the literal, false initially.
        KeptCase{"negated atom reachable only as a condition", "recheck-d.pddl", "recheck-p.pddl", 2, 5, 3, "A_O1_O1",
                 {"kn_c_o1"}, false}));

// Filters what may differ between a run with -npre and one without: timing
// figures, the command line and the echo of the option.
std::string comparable(const std::string& out) {
  std::string kept;
  bool echo_skipped = false;
  for (const std::string& l : lines_of(out)) {
    if (l.find(" took ") != std::string::npos || l.rfind("CALL:", 0) == 0) continue;
    if (!echo_skipped && l == "-npre") {
      echo_skipped = true;
      continue;
    }
    kept += l + "\n";
  }
  return kept;
}

struct SameCase {
  const char* what;
  const char* domain;
  const char* problem;
  std::vector<std::string> options;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.what; }

class NegativePreconditionsUnused : public ::testing::TestWithParam<SameCase> {};

TEST_P(NegativePreconditionsUnused, SameRun) {
  const SameCase& c = GetParam();
  SCOPED_TRACE(c.what);
  std::vector<std::string> plain = c.options, with = c.options;
  with.insert(with.begin(), "-npre");
  for (std::vector<std::string>* args : {&plain, &with}) {
    args->push_back(fixture(c.domain));
    args->push_back(fixture(c.problem));
  }
  KovrinRun a = run_kovrin(plain), b = run_kovrin(with);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(comparable(a.out), comparable(b.out));
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.files.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, NegativePreconditionsUnused,
    ::testing::Values(
        SameCase{"negated atoms nothing changes", "grounding/neg-static-d.pddl", "grounding/neg-p.pddl", {}},
        // u is unknown and never changed: the instance is pruned either way.
        SameCase{"negated unknown atom nothing changes", "grounding/neg-unknown-d.pddl", "grounding/neg-unknown-p.pddl",
                 {}},
        SameCase{"tags without negated preconditions", "tags/two-groups-domain.pddl", "tags/two-groups-problem.pddl",
                 {"-t0"}},
        SameCase{"conflicting effects warned either way", "model/conflict-d.pddl", "model/conflict-p.pddl", {"-t0"}}));

}  // namespace
