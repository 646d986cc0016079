// The spine of a whole run: the order of the phases and the lines the driver
// prints itself (contingent mode, objects, static atoms, disjunctions), and
// where a run stops when an input file is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Position of the first line from `from` on that begins with `prefix`.
size_t find_line(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (starts_with(lines[i], prefix)) return i;
  return lines.size();
}

// `expected` must follow the line beginning with `anchor`, line for line;
// an entry ending in "took " is a timing line and matches up to its number.
void expect_after(const std::vector<std::string>& lines, const std::string& anchor,
                  const std::vector<std::string>& expected) {
  SCOPED_TRACE(anchor);
  const size_t at = find_line(lines, anchor);
  ASSERT_LT(at, lines.size());
  ASSERT_LE(at + 1 + expected.size(), lines.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[at + 1 + i];
    const std::string& want = expected[i];
    if (want.size() >= 5 && want.compare(want.size() - 5, 5, "took ") == 0) {
      EXPECT_TRUE(starts_with(line, want) && line.size() > want.size() + 5 &&
                  line.compare(line.size() - 5, 5, " secs") == 0)
          << line;
    } else {
      EXPECT_EQ(line, want);
    }
  }
}

const std::string kBanner = "kovrin v 2.1 -- A compiler for contingent planning problems into classical models.";

// Predicates s, u, d, g (table order D G S U, instance atoms FALSE FOO D G S
// U ACTIVE ALL_END CONT_DUMMY); GO needs S, deletes D and adds G when U. S is
// only in a precondition, the goal and the initial state; U only in a
// condition and the initial uncertainty.
TEST(Pipeline, SuccessfulRunPrintsItsPhasesInOrder) {
  const std::string d = fixture("driver/pipeline-d.pddl"), p = fixture("driver/pipeline-p.pddl");
  KovrinRun r = run_kovrin({d, p});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.files.count("new-d.pddl") && r.files.count("new-p.pddl"));
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 6u) << r.out;

  const std::vector<std::string> head = {"REGISTER (entering): main()",
                                         kBanner,
                                         std::string("CALL: ") + KOVRIN_BINARY + " " + d + " " + p,
                                         d,
                                         p,
                                         "REGISTER (entering): parse()",
                                         "predicates size = 1 for name = S",
                                         "predicates size = 2 for name = U",
                                         "predicates size = 3 for name = D",
                                         "predicates size = 4 for name = G",
                                         "Parsed: " + d,
                                         "Parsed: " + p,
                                         "REGISTER: parse() took "};
  ASSERT_GE(lines.size(), head.size());
  for (size_t i = 0; i + 1 < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
  EXPECT_TRUE(starts_with(lines[head.size() - 1], head.back())) << lines[head.size() - 1];
  EXPECT_EQ(lines[head.size()], "REGISTER (entering): initialize()");

  // The translation driver, after the instance database.
  expect_after(lines, "REGISTER: initInstanceDB() took ",
               {"Ignoring generation of PDDL for contingent heuristic: No observation detected in problem",
                "Objects: A_1 AB ZED ", "REGISTER (entering): finishInstanceDB(void)"});
  expect_after(
      lines, "REGISTER: finishInstanceDB(void) took ",
      {"Static atoms (7): FALSE FOO S U ACTIVE ALL_END CONT_DUMMY ", "REGISTER (entering): make_k_0(k)",
       "REGISTER: make_k_0(k) took ", "REGISTER (entering): printNewPDDL()", "Generating PDDL", "printing 1 actions",
       "STAT old-Actions: 1", "STAT old-Atoms: 9", "STAT old-cond-effects: 2", "STAT old-condicionales: 2",
       "STAT KP-NActions: 1", "STAT KP-NAtoms: 18", "STAT KP-deleted-NAtoms: 0",
       "STAT KP-Nconds-effects-and-notused: 2", "STAT KP-Ncond-effects: 2",
       "STAT KP-Numero_lit_en_efectos_condicionales: 5", "REGISTER: printNewPDDL() took ", "REGISTER: main() took "});
  EXPECT_TRUE(starts_with(lines.back(), "REGISTER: main() took ")) << lines.back();
  EXPECT_EQ(r.out.back(), '\n');
}

// Above verbosity 4 every initial disjunction is listed after the static
// atoms. The one-of group {B, C} (instance atoms 4, 5) gives the clauses
// {-5, -4} and {4, 5}; GO may add B under a condition, which can break the
// first, while nothing makes B or C false.
TEST(Pipeline, DisjunctionsAreListedAboveVerbosityFour) {
  const std::vector<std::string> files = {fixture("output/disj-domain.pddl"), fixture("output/disj-problem.pddl")};
  std::vector<std::string> args = {"-v", "5"};
  args.insert(args.end(), files.begin(), files.end());
  KovrinRun r = run_kovrin(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  expect_after(lines, "Static atoms (", {" non-static -5, -4, ", " static 4, 5, ", "REGISTER (entering): make_k_0(k)"});

  r = run_kovrin({"-v", "4", files[0], files[1]});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_after(lines_of(r.out), "Static atoms (", {"REGISTER (entering): make_k_0(k)"});
}

struct ContingentCase {
  const char* what;
  std::vector<std::string> args;
  const char* mode_line;
  bool flags;  // the phase-flag actions are made
};

TEST(Pipeline, ObservationsOrForceSwitchTheContingentMode) {
  const std::string od = fixture("driver/observe-d.pddl"), op = fixture("driver/observe-p.pddl");
  const std::string cd = fixture("driver/pipeline-d.pddl"), cp = fixture("driver/pipeline-p.pddl");
  const char* const on = "Generating PDDL for contingent heuristic";
  const char* const off = "Ignoring generation of PDDL for contingent heuristic: No observation detected in problem";
  const ContingentCase cases[] = {
      {"observation schema", {"-cnap", od, op}, on, false},
      {"forced", {"-fct", "-cnap", cd, cp}, on, false},
      {"conformant", {"-cnap", cd, cp}, off, false},
      {"observation schema with flags", {od, op}, on, true},
      {"forced with flags", {"-fct", cd, cp}, on, true},
      {"conformant, flags never made", {cd, cp}, off, false},
  };
  for (const ContingentCase& c : cases) {
    SCOPED_TRACE(c.what);
    KovrinRun r = run_kovrin(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_after(lines_of(r.out), "REGISTER: initInstanceDB() took ", {c.mode_line});
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.files.size(), 2u);
    const std::string& d = r.files["new-d.pddl"];
    const size_t habil = d.find("(:action HABILCL\n"), unhabil = d.find("(:action UNHABIL\n"),
                 collect = d.find("(:action COLLECT_GOAL\n");
    if (c.flags) {
      // The phase flags close the action list, in this order.
      ASSERT_NE(habil, std::string::npos) << d;
      EXPECT_LT(habil, unhabil);
      EXPECT_LT(unhabil, collect);
      EXPECT_EQ(d.find("(:action ", collect + 1), std::string::npos);
    } else {
      EXPECT_EQ(habil, std::string::npos);
      EXPECT_EQ(collect, std::string::npos);
    }
  }
}

TEST(Pipeline, MissingSecondFileStopsAfterTheFirstIsParsed) {
  const std::string d = fixture("driver/pipeline-d.pddl");
  KovrinRun r = run_kovrin({d, "no-such-problem.pddl"});
  EXPECT_EQ(r.status, 255);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Parsed: " + d);
  EXPECT_EQ(find_line(lines, "REGISTER: "), lines.size()) << r.out;
  EXPECT_TRUE(starts_with(r.err, "ERROR: parsing files: ")) << r.err;
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
