#include "output/unique_names.h"

#include <cctype>
#include <deque>
#include <string_view>
#include <unordered_set>

#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace {

// ASCII folding, as std::tolower does in the C locale kovrin runs in, without
// a library call per character.
inline unsigned char fold(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

struct CaselessHash {
  size_t operator()(std::string_view s) const {
    size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ fold(c)) * 1099511628211ull;
    return h;
  }
};
struct CaselessEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (fold(a[i]) != fold(b[i])) return false;
    return true;
  }
};
using NameSet = std::unordered_set<std::string_view, CaselessHash, CaselessEqual>;

}  // namespace

void make_names_unique(const std::vector<std::string*>& names, const std::vector<std::string>& reserved) {
  // Every name as it stands, to check new names against.
  NameSet taken(reserved.begin(), reserved.end());
  taken.reserve(names.size() + reserved.size());
  bool collision = false;
  for (const std::string* n : names)
    if (!n->empty() && !taken.insert(*n).second) collision = true;
  if (!collision) return;

  NameSet claimed(reserved.begin(), reserved.end());
  std::deque<std::string> fresh;  // stable texts for the views in `taken`
  std::vector<std::pair<std::string*, const std::string*>> renames;
  for (std::string* n : names) {
    if (n->empty() || claimed.insert(*n).second) continue;
    for (unsigned k = 2;; ++k) {
      std::string candidate = *n + "_" + std::to_string(k);
      if (taken.count(candidate)) continue;
      fresh.push_back(std::move(candidate));
      taken.insert(fresh.back());
      renames.emplace_back(n, &fresh.back());
      break;
    }
  }
  // Originals are replaced only now: the sets view their texts.
  for (auto& [n, name] : renames) *n = *name;
}

void make_output_names_unique() {
  std::vector<std::string*> actions_and_observations;
  for (size_t i = 1; i < actions_p.size(); ++i) actions_and_observations.push_back(&actions_p[i].name);
  for (size_t i = 1; i < observations_p.size(); ++i) actions_and_observations.push_back(&observations_p[i].name);
  make_names_unique(actions_and_observations);

  std::vector<std::string*> predicates;
  for (size_t x = 1; x < atoms_p.size(); ++x) predicates.push_back(&atoms_p[x]);
  make_names_unique(predicates, {dummy_pred});
}
