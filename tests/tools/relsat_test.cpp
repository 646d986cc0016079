// The relsat model enumerator, run as a separate program the way kovrin runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

namespace fs = std::filesystem;

// Exit code when the program ended by itself, or 128 plus the signal number when a signal killed
// it, so a crash can't pass for a normal exit.
struct RelsatRun {
  int status = -1;
  std::string out, err;
};

// Looks beside KOVRIN_BINARY, so both programs have to end up in the same directory for these
// tests to run.
std::string relsat_path() { return (fs::path(KOVRIN_BINARY).parent_path() / "relsat").string(); }

// Forks, sends the child's output to two files in a fresh temporary directory and reads them back
// after the child has ended. With files instead of pipes, a long model list can't fill a pipe and
// block the child while the parent sits in waitpid.
RelsatRun run_relsat(const std::vector<std::string>& args) {
  std::string tmpl = (fs::temp_directory_path() / "relsat-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so tmpl holds the real directory name only after this
  // call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  std::string out_path = tmpl + "/stdout", err_path = tmpl + "/stderr";
  std::string prog = relsat_path();
  std::vector<std::string> argv_strings = {prog};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  // These pointers refer to the characters inside argv_strings, which must not grow or change from
  // here until execv. The closing nullptr is how execv finds the end of the list.
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    // A pending alarm survives execv, so a relsat that hangs is ended by SIGALRM after 60 seconds
    // and shows up as a status above 128.
    alarm(60);
    execv(prog.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves the test process's copied stdio buffers and exit
    // handlers alone, which exit would run a second time in the child.
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RelsatRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  fs::remove_all(tmpl);
  return run;
}

using Clause = std::vector<int>;
using Model = std::vector<int>;  // the true variables, ascending

// Two variables and the clause {1, -2} give "p cnf 2 1" and then "1 -2 0". An empty clause becomes
// a lone "0".
std::string dimacs(int vars, const std::vector<Clause>& clauses) {
  std::ostringstream s;
  s << "p cnf " << vars << ' ' << clauses.size() << '\n';
  for (const Clause& c : clauses) {
    for (int l : c) s << l << ' ';
    s << "0\n";
  }
  return s.str();
}

// Reads the models the way kovrin does (text after the first colon of each
// "Solution" line) and checks the numbering and the closing line on the way.
std::vector<Model> parse_models(const std::string& out) {
  std::vector<Model> models;
  std::vector<std::string> lines = lines_of(out);
  EXPECT_FALSE(lines.empty());
  // Stops before the last line, which is the closing count or UNSAT and is checked after the loop.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string prefix = "Solution " + std::to_string(i + 1) + ":";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    std::istringstream values(line.substr(prefix.size()));
    Model m;
    // A line with nothing after the colon yields an empty Model. That is the assignment with every
    // variable false, and it still counts as a model.
    for (int v; values >> v;) m.push_back(v);
    EXPECT_TRUE(std::is_sorted(m.begin(), m.end())) << line;
    models.push_back(m);
  }
  if (!lines.empty()) {
    std::string last = models.empty() ? "UNSAT" : "Number of solutions: " + std::to_string(models.size());
    EXPECT_EQ(lines.back(), last);
  }
  return models;
}

// The models among `candidates` (bit v-1 set: variable v true) that satisfy every clause.
std::vector<Model> brute_force(int vars, const std::vector<Clause>& clauses,
                               const std::vector<std::uint64_t>& candidates) {
  std::vector<Model> models;
  for (std::uint64_t bits : candidates) {
    // A literal holds when its variable's bit matches its sign: with bits 0b011, literal -3 reads
    // bit 2, finds 0 and holds, while 3 does not.
    auto holds = [&](int l) { return ((bits >> ((l > 0 ? l : -l) - 1)) & 1) == (l > 0 ? 1u : 0u); };
    // An empty clause has no literal that holds and so rejects every candidate; an empty clause
    // list accepts them all.
    bool ok = std::all_of(clauses.begin(), clauses.end(),
                          [&](const Clause& c) { return std::any_of(c.begin(), c.end(), holds); });
    if (!ok) continue;
    Model m;
    for (int v = 1; v <= vars; ++v)
      if ((bits >> (v - 1)) & 1) m.push_back(v);
    models.push_back(m);
  }
  return models;
}

// Compares without regard to order, sorting its own copies. Duplicates stay in, so a model printed
// twice fails. The size check is there to print both counts, which the plain comparison would not
// show.
void expect_same_models(std::vector<Model> got, std::vector<Model> want) {
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

// Branching sets the lowest open variable false first, so the models come in
// ascending order of (x1, x2, ...) read as a binary number.
struct OutputCase {
  const char* name;
  const char* cnf;
  std::vector<std::string> options;
  // The whole expected stdout, compared character for character, so order and numbering matter
  // too.
  const char* out;
};

const char* const kTwoModels = "p cnf 2 2\n1 2 0\n-1 -2 0\n";
// Variable 3 is declared but appears in no clause, so each of the two models comes once without it
// and once with it: four in all.
const char* const kWithFreeVar = "p cnf 3 2\n1 2 0\n-1 -2 0\n";

// In implication_chain a true variable forces all later ones, so a model is fixed by where the
// true run starts: four starts plus the all-false model make five.
const OutputCase kOutputCases[] = {
    {"two_models", kTwoModels, {"-#a"}, "Solution 1: 2\nSolution 2: 1\nNumber of solutions: 2\n"},
    {"free_variable_doubles", kWithFreeVar, {"-#a"},
     "Solution 1: 2\nSolution 2: 2 3\nSolution 3: 1\nSolution 4: 1 3\nNumber of solutions: 4\n"},
    {"unit_clause_and_all_false_model", "p cnf 2 1\n-2 0\n", {"-#a"},
     "Solution 1:\nSolution 2: 1\nNumber of solutions: 2\n"},
    {"implication_chain", "p cnf 4 3\n-1 2 0\n-2 3 0\n-3 4 0\n", {"-#a"},
     "Solution 1:\nSolution 2: 4\nSolution 3: 3 4\nSolution 4: 2 3 4\nSolution 5: 1 2 3 4\n"
     "Number of solutions: 5\n"},
    // Comments anywhere, a clause over two lines, a tautology that leaves 1 free.
    {"comments_split_clause_tautology", "c head\np cnf 3 2\n1 -1 0\nc mid\n 2\n3 0\n", {"-#a"},
     "Solution 1: 3\nSolution 2: 2\nSolution 3: 2 3\nSolution 4: 1 3\nSolution 5: 1 2\nSolution 6: 1 2 3\n"
     "Number of solutions: 6\n"},
    {"no_variables", "p cnf 0 0\n", {"-#a"}, "Solution 1:\nNumber of solutions: 1\n"},
    {"contradicting_units", "p cnf 1 2\n1 0\n-1 0\n", {"-#a"}, "UNSAT\n"},
    {"empty_clause", "p cnf 2 1\n0\n", {"-#a"}, "UNSAT\n"},
    {"unsat_by_propagation", "p cnf 2 4\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n", {"-#a"}, "UNSAT\n"},
    {"limit_one", kTwoModels, {"-#1"}, "Solution 1: 2\nNumber of solutions: 1\n"},
    {"limit_three", kWithFreeVar, {"-#3"},
     "Solution 1: 2\nSolution 2: 2 3\nSolution 3: 1\nNumber of solutions: 3\n"},
    {"limit_above_count", kTwoModels, {"-#9"}, "Solution 1: 2\nSolution 2: 1\nNumber of solutions: 2\n"},
    {"default_is_one", kTwoModels, {}, "Solution 1: 2\nNumber of solutions: 1\n"},
};

TEST(relsat, OutputTable) {
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(temp_file(c.cnf, ".cnf"));
    RelsatRun run = run_relsat(args);
    // UNSAT is an ordinary answer here, with status 0 like a list of models.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST(relsat, MalformedInputNamesFileAndLine) {
  struct Case {
    const char* name;
    const char* cnf;
    int line;
  };
  const Case cases[] = {
      {"bad_header", "p dnf 2 1\n1 0\n", 1},
      {"header_missing_count", "c x\np cnf 2\n1 0\n", 2},
      {"not_an_integer", "p cnf 2 1\n1 x 0\n", 2},
      {"integer_with_suffix", "p cnf 2 1\n1 2a 0\n", 2},
      {"integer_overflow", "p cnf 2 1\n99999999999999999999999 0\n", 2},
      {"literal_above_count", "p cnf 2 2\n1 0\n\n1 -3 0\n", 4},
      {"clause_before_header", "1 2 0\np cnf 2 1\n", 1},
      {"second_header", "p cnf 1 0\np cnf 1 0\n", 2},
      {"last_clause_open", "p cnf 2 2\n1 0\n2\n", 3},
      {"no_header", "c only a comment\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temp_file(c.cnf, ".cnf");
    RelsatRun run = run_relsat({"-#a", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(path + ":" + std::to_string(c.line) + ":"), std::string::npos) << run.err;
  }
}

TEST(relsat, BadCommandLines) {
  std::string path = temp_file(kTwoModels, ".cnf");
  const std::vector<std::vector<std::string>> cases = {
      {"-x", path}, {"-#0", path}, {"-#", path}, {"-#2x", path}, {"-#-1", path}, {"-#a"}, {path, path},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    RelsatRun run = run_relsat(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  std::string missing = path + ".missing";
  RelsatRun run = run_relsat({"-#a", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
}

// Random clauses of length 1..4 over 12 variables (repeats, tautologies and
// unused variables included) against all 4096 assignments.
TEST(relsat, RandomFormulasMatchBruteForce) {
  const int vars = 12;
  // One entry for each of the 2^12 = 4096 assignments, the index itself being the bit pattern.
  std::vector<std::uint64_t> all(1u << vars);
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  std::mt19937 rng(20240611);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // From 2 clauses in the first round to 41 in the last, moving from loosely to tightly
    // constrained formulas.
    std::vector<Clause> clauses(2 + round);
    for (Clause& c : clauses) {
      // Every seventh round, starting with round 0, has unit clauses only.
      c.resize(1 + (round % 7 == 0 ? 0 : rng() % 4));
      for (int& l : c) l = static_cast<int>(1 + rng() % vars) * (rng() % 2 ? 1 : -1);
    }
    RelsatRun run = run_relsat({"-#a", temp_file(dimacs(vars, clauses), ".cnf")});
    ASSERT_EQ(run.status, 0) << run.err;
    expect_same_models(parse_models(run.out), brute_force(vars, clauses, all));
  }
}

// 40 variables in 5 groups of 8 with exactly one true per group (145 clauses),
// plus 55 random clauses: thousands of models among the 8^5 one-hot assignments.
TEST(relsat, FortyVariablesTwoHundredClauses) {
  const int groups = 5, size = 8, vars = groups * size;
  std::mt19937 rng(7);
  std::vector<int> var(vars);
  for (int i = 0; i < vars; ++i) var[i] = i + 1;
  // Scatters each group over the variable numbers, so its members are not neighbours in branching
  // order.
  std::shuffle(var.begin(), var.end(), rng);
  auto member = [&](int g, int k) { return var[g * size + k]; };
  std::vector<Clause> clauses;
  for (int g = 0; g < groups; ++g) {
    Clause at_least_one;
    for (int k = 0; k < size; ++k) at_least_one.push_back(member(g, k));
    clauses.push_back(at_least_one);
    // 28 pairs per group, which with the clause above makes 29, and 145 over five groups.
    for (int a = 0; a < size; ++a)
      for (int b = a + 1; b < size; ++b) clauses.push_back({-member(g, a), -member(g, b)});
  }
  while (clauses.size() < 200) {
    Clause c;
    // n is drawn once per clause, 2 or 3. Seven literals in eight are negative; since only 5 of
    // the 40 variables are true in a candidate, such clauses mostly hold and leave many models.
    for (std::uint32_t n = 2 + rng() % 2; c.size() < n;)
      c.push_back(static_cast<int>(1 + rng() % vars) * (rng() % 8 ? -1 : 1));
    clauses.push_back(c);
  }
  int combinations = 1;
  for (int g = 0; g < groups; ++g) combinations *= size;
  std::vector<std::uint64_t> one_hot;
  for (int pick = 0; pick < combinations; ++pick) {
    std::uint64_t bits = 0;
    // Reads pick as a base-8 number whose digit g selects the true member of group g: pick 10
    // takes member 2 of group 0, member 1 of group 1 and member 0 of the rest. The 64-bit one is
    // needed because shifts go up to 39.
    for (int g = 0, p = pick; g < groups; ++g, p /= size) bits |= std::uint64_t{1} << (member(g, p % size) - 1);
    one_hot.push_back(bits);
  }
  // The one-hot candidates are enough, since the group clauses rule out every other assignment;
  // trying all 2^40 would not be practical.
  std::vector<Model> want = brute_force(vars, clauses, one_hot);
  EXPECT_GT(want.size(), 1000u) << "too few models to be a real workout";
  RelsatRun run = run_relsat({"-#a", temp_file(dimacs(vars, clauses), ".cnf")});
  ASSERT_EQ(run.status, 0) << run.err;
  expect_same_models(parse_models(run.out), want);
}

}  // namespace
