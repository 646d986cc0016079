// Every domain/problem pair of the benchmark corpus parses and resolves.
#include <chrono>
#include <fstream>
#include <sstream>

#include "pddl/frontend_support.h"
#include "support/manifest.h"

namespace {

using namespace frontend_test;

// Absolute paths of every pair, for the in-process parser.
struct Pair {
  // `features` is text from the manifest; a pair counts as having quantified effects when it
  // contains "forall".
  std::string domain, problem, features;
};

std::vector<Pair> absolute_manifest_pairs() {
  std::vector<Pair> pairs;
  for (const ManifestPair& p : manifest_pairs())
    pairs.push_back({benchmark(p.domain), benchmark(p.problem), p.features});
  return pairs;
}

TEST(Manifest, EveryPairParsesAndResolves) {
  SKIP_WITHOUT_BENCHMARKS();
  std::vector<Pair> pairs = absolute_manifest_pairs();
  // An empty or badly shortened manifest would otherwise let the loop pass with little or nothing
  // checked.
  ASSERT_GT(pairs.size(), 1000u);
  for (const Pair& p : pairs) {
    // A child process per pair keeps the replaced standard input and the filled tables out of this
    // process, and turns a run that ends early into a status that can be checked.
    ChildRun run = in_child([&] {
      int rv = parse_files_like_driver({p.domain, p.problem});
      generateVarsAndValues();
      // Passes the sum of the parser results on as the exit status; if the body just returned, the
      // child would end with 0 and hide a failed parse.
      end_process(rv);
    });
    SCOPED_TRACE(p.domain + " " + p.problem);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("parse error"), std::string::npos);
    EXPECT_EQ(run.out.find("FATAL"), std::string::npos);
    // The front end prints this spelling for an unknown predicate, so both words have to be
    // searched for.
    EXPECT_EQ(run.out.find("FALTAL"), std::string::npos);
    EXPECT_EQ(run.out.find("ERROR"), std::string::npos);
    EXPECT_EQ(run.out.find("unexpected formula type"), std::string::npos);
    EXPECT_EQ(run.out.find("no variable for"), std::string::npos);
  }
}

// The parse trees of every schema, the initial situation and the goal.
std::string trees_after_parsing(const std::vector<std::string>& files) {
  ChildRun run = in_child([&] {
    int rv = parse_files_like_driver(files);
    // The mark separates the trees from the messages printed while parsing, which differ between
    // the two file orders.
    std::cout << "@@@\n" << show(initialSituation) << "\n" << show(goalSituation) << "\n";
    for (size_t i = 0; i < _low_schemaTable.size(); ++i)
      std::cout << _low_schemaTable[i]->name << " " << show(_low_schemaTable[i]->prec) << " "
                << show(_low_schemaTable[i]->effect) << "\n";
    end_process(rv);
  });
  EXPECT_EQ(run.status, 0);
  size_t at = run.out.find("@@@\n");
  return at == std::string::npos ? "" : run.out.substr(at);
}

// Quantified effects give the same trees whichever file is read first.
TEST(Manifest, QuantifiedEffectsDoNotDependOnTheFileOrder) {
  SKIP_WITHOUT_BENCHMARKS();
  int checked = 0;
  for (const Pair& p : absolute_manifest_pairs()) {
    if (p.features.find("forall") == std::string::npos) continue;
    SCOPED_TRACE(p.domain + " " + p.problem);
    std::string domain_first = trees_after_parsing({p.domain, p.problem});
    EXPECT_EQ(domain_first, trees_after_parsing({p.problem, p.domain}));
    // `show` writes both kinds of quantifier with a keyword starting with "forall", so this finds
    // any that was left unexpanded.
    EXPECT_EQ(domain_first.find("forall"), std::string::npos) << domain_first.substr(0, 3000);
    // "[null]" is how `show` writes a list whose element is missing, as when a quantifier ranges
    // over no object.
    EXPECT_EQ(domain_first.find("[null]"), std::string::npos) << domain_first.substr(0, 3000);
    ++checked;
  }
  // Fails if the filter on the features matched no pair, in which case nothing would have been
  // compared.
  EXPECT_GT(checked, 0);
}

// The largest domain of the corpus parses in a small fraction of a second.
TEST(Manifest, LargestDomainParsesQuickly) {
  SKIP_WITHOUT_BENCHMARKS();
  const std::string domain = benchmark("conformant-pb/look-and-grab/d10-3-3.pddl");
  const std::string problem = benchmark("conformant-pb/look-and-grab/p10-3-3.pddl");
  ChildRun run = in_child([&] {
    // The clock runs inside the child around reading and resolving only, so starting and ending
    // the process is not counted.
    auto start = std::chrono::steady_clock::now();
    int rv = parse_files_like_driver({domain, problem});
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "SECONDS " << secs << "\n";
    end_process(rv);
  });
  ASSERT_EQ(run.status, 0) << run.out;
  size_t at = run.out.find("SECONDS ");
  ASSERT_NE(at, std::string::npos);
  // Skips the 8 characters of "SECONDS "; stod stops at the line end.
  double secs = std::stod(run.out.substr(at + 8));
  RecordProperty("parse_seconds", std::to_string(secs));
  EXPECT_LT(secs, 1.0);
}

}  // namespace
