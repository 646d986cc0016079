// Runs kovrin with default options, with the tag translation, with merge
// actions (-mac, -mac -af), with dynamic labels (-kp) and with the contingent
// option families over the benchmark corpus and checks the written pair
// structurally. By default a deterministic subset (the smallest problem of
// every family) keeps CI time low; KOVRIN_FULL_SWEEP=1 runs every pair of the
// manifest (bench/full_sweep.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "output/pddl_structure.h"
#include "support/manifest.h"
#include "support/run_kovrin.h"

namespace {

using Pair = ManifestPair;

std::vector<Pair> selected() {
  std::vector<Pair> all = manifest_pairs();
  const char* full = std::getenv("KOVRIN_FULL_SWEEP");
  if (full && std::string(full) == "1") return all;
  // The smallest problem of each family, ties broken by manifest order.
  std::map<std::string, Pair> smallest;
  for (const Pair& p : all) {
    const std::string key = p.suite + "/" + p.family;
    auto it = smallest.find(key);
    if (it == smallest.end() || p.problem_bytes < it->second.problem_bytes) smallest[key] = p;
  }
  std::vector<Pair> out;
  for (auto& [key, p] : smallest) out.push_back(p);
  return out;
}

bool is_contingent(const Pair& p) { return p.suite.rfind("contingent", 0) == 0; }

void check_corpus(const std::vector<std::string>& options, bool only_contingent = false) {
  const std::vector<Pair> pairs = selected();
  ASSERT_FALSE(pairs.empty()) << "no benchmark manifest at " << benchmark("MANIFEST.tsv");
  int checked = 0, rejected = 0;
  for (const Pair& p : pairs) {
    if (only_contingent && !is_contingent(p)) continue;
    SCOPED_TRACE(p.domain + " " + p.problem);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> args = options;
    args.push_back(benchmark(p.domain));
    args.push_back(benchmark(p.problem));
    KovrinRun run = run_kovrin(args, 300);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Negative preconditions on atoms some action changes are rejected by
    // grounding unless -npre keeps them; several benchmark domains have them.
    if (run.status == 1 && run.err.find("FATAL ERROR: Non-static negative preconditions not supported") == 0) {
      ++rejected;
      args.insert(args.begin(), "-npre");
      run = run_kovrin(args, 300);
    }
    if (run.status != 0) {
      ADD_FAILURE() << "exit status " << run.status << " after " << secs << " s\nstderr: " << run.err.substr(0, 2000);
      continue;
    }
    if (!run.files.count("new-d.pddl") || !run.files.count("new-p.pddl")) {
      ADD_FAILURE() << "output files missing";
      continue;
    }
    const std::vector<std::string> errors =
        pddl_structure::check_pair(run.files["new-d.pddl"], run.files["new-p.pddl"]);
    for (size_t i = 0; i < errors.size() && i < 10; ++i) ADD_FAILURE() << errors[i];
    ++checked;
  }
  std::cout << checked << " pairs checked, " << rejected
            << " rejected for non-static negative preconditions and run again with -npre\n";
}

TEST(Benchmarks, DefaultTranslationWritesWellFormedPddl) {
  SKIP_WITHOUT_BENCHMARKS();
  check_corpus({});
}

TEST(Benchmarks, TagTranslationWritesWellFormedPddl) {
  SKIP_WITHOUT_BENCHMARKS();
  check_corpus({"-t0"});
}

TEST(Benchmarks, ContingentFamiliesWriteWellFormedPddl) {
  SKIP_WITHOUT_BENCHMARKS();
  for (const std::vector<std::string>& family :
       {std::vector<std::string>{"-t0", "-cod"}, {"-t0", "-cond"}, {"-t0", "-cod", "-cond", "-ckit", "-ckinl"},
        {"-t0", "-ckinl", "-cdisjk0"}, {"-t0", "-cod", "-cdisjm"}}) {
    std::string name;
    for (const std::string& o : family) name += o + " ";
    SCOPED_TRACE(name);
    check_corpus(family, true);
  }
}

// Merge actions and dynamic labels on the default translation.
TEST(Benchmarks, MergeActionsWriteWellFormedPddl) {
  SKIP_WITHOUT_BENCHMARKS();
  check_corpus({"-mac"});
}

TEST(Benchmarks, FlaggedMergeActionsWriteWellFormedPddl) {
  SKIP_WITHOUT_BENCHMARKS();
  check_corpus({"-mac", "-af"});
}

TEST(Benchmarks, DynamicLabelsWriteWellFormedPddl) {
  SKIP_WITHOUT_BENCHMARKS();
  check_corpus({"-kp"});
}

}  // namespace
