// A quick run of the built binary over an even spread of the benchmark corpus
// under the default options: every run ends by itself, without a signal, and
// either succeeds with both output files or stops on a known error path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

struct Pair {
  std::string domain, problem, features, warnings;
};

// Bigger problems only make the run slower; they meet the same code paths.
constexpr long kMaxProblemBytes = 64 * 1024;
constexpr size_t kPairs = 60;

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> cols;
  std::stringstream s(line);
  std::string col;
  while (std::getline(s, col, '\t')) cols.push_back(col);
  return cols;
}

std::vector<Pair> spread_of_manifest() {
  std::vector<Pair> all;
  std::ifstream in(benchmark("MANIFEST.tsv"));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> c = split_tabs(line);
    if (c.size() < 13 || std::stol(c[12]) > kMaxProblemBytes) continue;
    all.push_back({c[3], c[4], c[5], c[11]});
  }
  std::vector<Pair> picked;
  size_t step = all.size() < kPairs ? 1 : all.size() / kPairs;
  for (size_t i = 0; i < all.size() && picked.size() < kPairs; i += step) picked.push_back(all[i]);
  return picked;
}

void PrintTo(const Pair& p, std::ostream* os) { *os << p.domain << " " << p.problem; }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CorpusSpread : public ::testing::TestWithParam<Pair> {};

TEST_P(CorpusSpread, EndsCleanly) {
  const Pair& p = GetParam();
  KovrinRun run = run_kovrin({benchmark(p.domain), benchmark(p.problem)}, 120);
  SCOPED_TRACE(p.domain + " " + p.problem + "\nstderr: " + run.err);
  ASSERT_NE(run.status, 128 + 14) << "time-out";
  ASSERT_LT(run.status, 128) << "killed by signal " << run.status - 128;

  if (run.status == 0) {
    EXPECT_TRUE(run.files.count("new-d.pddl") && has(run.files["new-d.pddl"], "(:action"));
    EXPECT_TRUE(run.files.count("new-p.pddl") && has(run.files["new-p.pddl"], "(:init"));
    std::vector<std::string> lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("REGISTER: main() took ", 0), 0u) << lines.back();
    return;
  }

  // The error paths a valid benchmark pair may take, each with its message.
  EXPECT_EQ(run.status, 1);
  bool negative_prec = has(p.warnings, "negprec-on-changing-pred") &&
                       has(run.err, "FATAL ERROR: Non-static negative preconditions not supported");
  bool contingent = has(p.features, "observe") &&
                    has(run.err, "kovrin: contingent problems (phase-flag actions) are not supported yet");
  EXPECT_TRUE(negative_prec || contingent) << "unexpected error exit " << run.status;
  EXPECT_EQ(run.files.count("new-d.pddl"), 0u);
}

std::string pair_name(const ::testing::TestParamInfo<Pair>& info) {
  std::string name = std::to_string(info.index) + "_" + info.param.problem;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Benchmarks, CorpusSpread, ::testing::ValuesIn(spread_of_manifest()), pair_name);

}  // namespace
