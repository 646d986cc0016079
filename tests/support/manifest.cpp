/*
 * Turns the tab-separated benchmark list into pairs, one line per pair, with the header line
 * dropped.
 */
#include "support/manifest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/run_kovrin.h"

std::vector<ManifestPair> manifest_pairs() {
  std::vector<ManifestPair> pairs;
  std::ifstream in(benchmark("MANIFEST.tsv"));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream s(line);
    std::string col;
    while (std::getline(s, col, '\t')) cols.push_back(col);
    // Cell 12 is the highest read below; a row ending in a tab yields no last cell.
    if (cols.size() < 13) continue;
    pairs.push_back({cols[0], cols[1], cols[3], cols[4], cols[5], cols[11], std::atol(cols[12].c_str())});
  }
  return pairs;
}
