// The benchmark corpus's list of domain/problem pairs.
#pragma once
#include <string>
#include <vector>

struct ManifestPair {
  std::string suite, family;
  std::string domain, problem;  // relative to the benchmark folder
  std::string features, warnings;
  long problem_bytes = 0;
};

// Every pair of MANIFEST.tsv in file order.
std::vector<ManifestPair> manifest_pairs();
