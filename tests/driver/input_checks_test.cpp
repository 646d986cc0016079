// Faults of the input as a whole: missing, repeated and mismatched
// definitions, missing goals, wrong argument counts, undeclared types, and
// files that begin with a byte-order mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

// Feeds kovrin small faulty inputs and checks which errors and warnings it reports. Each case
// derives its texts from this domain and the problem below by replacing pieces, writes them to
// temporary files and runs the program on both. Standard error must match line for line. Errors go
// with status 1 and no output files, while warnings alone leave status 0 and both files. The
// expected messages cite the line numbers noted beside the texts, so adding or moving a line here
// means updating them.
const std::string kDomain =
    "(define (domain tiny)\n"                  // 1
    "  (:requirements :typing)\n"              // 2
    "  (:types thing)\n"                       // 3
    "  (:predicates (at ?x - thing) (done))\n" // 4
    "  (:action pick\n"                        // 5
    "    :parameters (?x - thing)\n"           // 6
    "    :precondition (at ?x)\n"              // 7
    "    :effect (done)))\n";                  // 8

const std::string kProblem =
    "(define (problem tiny-1)\n"                      // 1
    "  (:domain tiny)\n"                              // 2
    "  (:objects a b - thing)\n"                      // 3
    "  (:init (oneof (at a) (at b)))\n"               // 4
    "  (:goal (done)))\n";                            // 5

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // A pattern that no longer occurs fails the test here instead of quietly running the unchanged
  // text. It is EXPECT because ASSERT cannot be used in a function that returns a value.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Case {
  const char* what;
  std::string domain;
  std::string problem;
  bool problem_first;  // the problem file given first on the command line
  int status;
  std::vector<std::string> err;  // every line of standard error; "D" and "P" stand for the file paths
};

std::string expand(std::string line, const std::string& d, const std::string& p) {
  // Searching with the colon leaves words such as DONE alone, and replacing just the letter keeps
  // the colon before the line number, so "D:9" becomes "<path>:9". The loop is needed because one
  // message can name the same file twice.
  for (size_t at; (at = line.find("D:")) != std::string::npos;) line.replace(at, 1, d);
  for (size_t at; (at = line.find("P:")) != std::string::npos;) line.replace(at, 1, p);
  return line;
}

TEST(InputChecks, WholeInputFaultsAreReportedOnStandardError) {
  const std::string two_actions = replaced(kDomain, "    :effect (done)))\n",
                                           "    :effect (done))\n"
                                           "  (:action pick :parameters (?x - thing) :effect (done)))\n");
  // Arity faults inside an action are reported at the line where the action starts, 5, not where
  // the predicate is used. Two wrong uses of DONE in the goal give a single message, and AT is
  // reported before DONE although the effect names done first.
  const std::vector<Case> cases = {
      {"well-formed, domain first", kDomain, kProblem, false, 0, {}},
      {"well-formed, problem first", kDomain, kProblem, true, 0, {}},
      {"empty problem file", kDomain, "", false, 1, {"ERROR: no problem definition was read"}},
      {"domain twice",
       kDomain,
       kDomain,
       false,
       1,
       {"ERROR: P:1: a second domain definition (TINY); the first (TINY) is at D:1",
        "ERROR: no problem definition was read"}},
      {"two problems in one file",
       kDomain,
       kProblem + "\n" + replaced(kProblem, "tiny-1", "tiny-2"),
       false,
       1,
       {"ERROR: P:7: a second problem definition (TINY-2); the first (TINY-1) is at P:1"}},
      {"two domains in one file",
       kDomain + replaced(kDomain, "domain tiny", "domain other"),
       kProblem,
       false,
       1,
       {"ERROR: D:9: a second domain definition (OTHER); the first (TINY) is at D:1"}},
      {"problem only", "", kProblem, false, 1, {"ERROR: no domain definition was read"}},
      {"problem for another domain",
       kDomain,
       replaced(kProblem, "(:domain tiny)", "(:domain other)"),
       false,
       0,
       {"WARNING: P:1: problem TINY-1 is for domain OTHER, but the domain read is TINY"}},
      {"no goal",
       kDomain,
       replaced(kProblem, "\n  (:goal (done)))", ")"),
       true,
       0,
       {"WARNING: P:1: problem TINY-1 has no :goal; every plan reaches the empty goal"}},
      {"arity in a precondition",
       replaced(kDomain, "(at ?x)\n", "(at ?x ?x)\n"),
       kProblem,
       false,
       1,
       {"ERROR: D:5: predicate AT takes 1 argument, but is used with 2 in action PICK"}},
      {"arity in an effect",
       replaced(kDomain, ":effect (done)", ":effect (and (done ?x) (not (at)))"),
       kProblem,
       false,
       1,
       {"ERROR: D:5: predicate AT takes 1 argument, but is used with 0 in action PICK",
        "ERROR: D:5: predicate DONE takes 0 arguments, but is used with 1 in action PICK"}},
      {"arity in the initial situation",
       kDomain,
       replaced(kProblem, "(at b)", "(at b a)"),
       true,
       1,
       {"ERROR: P:4: predicate AT takes 1 argument, but is used with 2 in the initial situation"}},
      {"arity in the goal",
       kDomain,
       replaced(kProblem, "(:goal (done))", "(:goal (and (done a) (done b)))"),
       false,
       1,
       {"ERROR: P:5: predicate DONE takes 0 arguments, but is used with 1 in the goal"}},
      {"two actions of one name",
       two_actions,
       kProblem,
       false,
       1,
       {"ERROR: D:9: action PICK is defined again; the first action of this name is at D:5"}},
      {"two observations of one name",
       replaced(kDomain, "    :effect (done)))\n",
                "    :effect (done))\n"
                "  (:action look :parameters (?x - thing) :observe (at ?x))\n"
                "  (:action look :observe (done)))\n"),
       kProblem,
       false,
       1,
       {"ERROR: D:10: observation LOOK is defined again; the first observation of this name is at D:9"}},
      {"undeclared types",
       replaced(replaced(kDomain, "?x - thing)\n", "?x - item)\n"), "(at ?x - thing)", "(at ?x - (either thing stuff))"),
       // No object is an item: a goal that needs no action.
       replaced(replaced(kProblem, "(:objects a b - thing)", "(:objects a - thing\n  b - stuff)"), "(:goal (done))",
                "(:goal (not (done)))"),
       false,
       0,
       {"WARNING: P:4: type STUFF of object B is not declared",
        "WARNING: D:4: type STUFF of parameter ?X of predicate AT is not declared",
        "WARNING: D:5: type ITEM of parameter ?X of action PICK is not declared"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The paths are known only once the files are written, which is why the cases hold
    // placeholders.
    const std::string d = temp_file(c.domain);
    const std::string p = temp_file(c.problem);
    const KovrinRun run = c.problem_first ? run_kovrin({p, d}) : run_kovrin({d, p});
    // Files are named by the order of the command line.
    std::vector<std::string> want;
    for (const std::string& line : c.err) want.push_back(expand(line, d, p));
    // Comparing the whole list checks the order of the messages as well, and an empty list means
    // that nothing may be reported.
    EXPECT_EQ(lines_of(run.err), want);
    EXPECT_EQ(run.status, c.status);
    if (c.status != 0) {
      EXPECT_TRUE(run.files.empty());
    } else {
      // No -s is given, so the names carry the default prefix "new".
      EXPECT_EQ(run.files.count("new-d.pddl"), 1u);
      EXPECT_EQ(run.files.count("new-p.pddl"), 1u);
    }
  }
}

// A file with a byte-order mark reads exactly as without it.
TEST(InputChecks, ByteOrderMarkChangesNothing) {
  const std::string d = temp_file(kDomain);
  const std::string p = temp_file(kProblem);
  const KovrinRun plain = run_kovrin({d, p});
  // The three bytes are the UTF-8 form of the byte-order mark, put before the otherwise unchanged
  // text.
  const std::string dm = temp_file("\xEF\xBB\xBF" + kDomain);
  const std::string pm = temp_file("\xEF\xBB\xBF" + kProblem);
  const KovrinRun marked = run_kovrin({dm, pm});
  // Has to hold before the files are compared: if both runs failed without writing output, the
  // comparison would pass and prove nothing.
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(marked.status, 0);
  // Compares names and contents. Standard output is left out because it echoes the temporary
  // paths, which differ between the two runs.
  EXPECT_EQ(marked.files, plain.files);
}

}  // namespace
