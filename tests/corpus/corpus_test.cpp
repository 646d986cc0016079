// A quick run of the built binary over an even spread of the benchmark corpus
// under the default options: every run ends by itself, without a signal, and
// either succeeds with both output files or stops on a known error path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manifest.h"
#include "support/run_kovrin.h"

// Names a pair in test output (found by argument lookup, so not in the
// unnamed namespace).
static void PrintTo(const ManifestPair& p, std::ostream* os) { *os << p.domain << " " << p.problem; }

namespace {

// Bigger problems only make the run slower; they meet the same code paths.
constexpr long kMaxProblemBytes = 64 * 1024;
constexpr size_t kPairs = 60;

std::vector<ManifestPair> spread_of_manifest() {
  std::vector<ManifestPair> all;
  for (const ManifestPair& p : manifest_pairs())
    if (p.problem_bytes <= kMaxProblemBytes) all.push_back(p);
  std::vector<ManifestPair> picked;
  size_t step = all.size() < kPairs ? 1 : all.size() / kPairs;
  for (size_t i = 0; i < all.size() && picked.size() < kPairs; i += step) picked.push_back(all[i]);
  return picked;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CorpusSpread : public ::testing::TestWithParam<ManifestPair> {};

TEST_P(CorpusSpread, EndsCleanly) {
  SKIP_WITHOUT_BENCHMARKS();
  const ManifestPair& p = GetParam();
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

std::string pair_name(const ::testing::TestParamInfo<ManifestPair>& info) {
  std::string name = std::to_string(info.index) + "_" + info.param.problem;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Empty when the benchmark folder is missing.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusSpread);
INSTANTIATE_TEST_SUITE_P(Benchmarks, CorpusSpread, ::testing::ValuesIn(spread_of_manifest()), pair_name);

}  // namespace
