#include "tags/tagged_atoms.h"

#include <algorithm>
#include <iostream>

#include "driver/options.h"
#include "grounding/reachability.h"
#include "knowledge/knowledge_atoms.h"
#include "model/instance_db.h"
#include "tags/tag_computation.h"

namespace t0c {

std::map<int, std::map<std::set<int>, int>> tags_t0c;
std::map<int, tag_t> inv_tags_t0c;
std::map<std::set<int>, int> tag2val;
int tagval = 1;

namespace {

inline int atom_of(int l) { return l < 0 ? -l : l; }

inline bool contains(const std::set<int>& big, const std::set<int>& small) {
  return small.empty() || std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// Knowledge under the assumptions of the contingent extension.
void contingent_support(int e, std::set<int>& eff) {
  if (use_contingent_m) eff.insert(m(e));
  if (use_contingent_k0 && use_contingent_k0_prop && static_atoms.count(atom_of(e))) {
    eff.insert(k0(e));
    if (use_contingent_m) eff.insert(m0(e));
  }
}

void contingent_cancellation(int e, std::set<int>& eff) {
  if (use_contingent_m) eff.insert(-m(-e));
  if (use_contingent_k0 && use_contingent_k0_prop && static_atoms.count(atom_of(e))) {
    eff.insert(-k0(-e));
    if (use_contingent_m) eff.insert(-m0(-e));
  }
}

}  // namespace

std::string get_name_lxi(int l, const std::set<int>& t) {
  std::string name = l < 0 ? "kn_" : "k_";
  name += atoms[static_cast<size_t>(atom_of(l))];
  name += "__";
  if (t.size() > 3) {
    auto it = tag2val.find(t);
    if (it == tag2val.end()) it = tag2val.emplace(t, tagval++).first;
    name += "tag_" + std::to_string(it->second);
    return name;
  }
  for (int x : t) {
    name += x < 0 ? "_-" : "_";
    name += atoms[static_cast<size_t>(atom_of(x))];
  }
  return name;
}

int tagged_t0c(int l, const std::set<int>& t) {
  if (t.empty()) return k(l);
  tags[l].insert(t);
  const int key = use_s0s ? atom_of(l) : l;
  const int sign = use_s0s && l < 0 ? -1 : 1;
  std::map<std::set<int>, int>& by_tag = tags_t0c[key];
  auto it = by_tag.find(t);
  if (it == by_tag.end()) {
    atoms_p.push_back(get_name_lxi(key, t));
    const int number = static_cast<int>(atoms_p.size()) - 1;
    it = by_tag.emplace(t, number).first;
    inv_tags_t0c.emplace(number, tag_t{key, t});
    std::cout << number << " = " << atoms_p.back() << "\n";
  }
  return sign * it->second;
}

void calc_ramifications(int e, const std::set<int>& tag_e, std::set<std::set<int>>& ramifications) {
  for (const std::set<int>& t : tags_of(e))
    if (contains(t, tag_e)) ramifications.insert(t);
}

void prop_support(int e, const std::set<int>& tag, std::set<int>& eff, bool do_cancel) {
  for (const std::set<int>& t : tags_of(e))
    if (contains(t, tag)) eff.insert(tagged_t0c(e, t));
  if (do_cancel)
    for (const std::set<int>& t : tags_of(-e))
      if (contains(t, tag)) eff.insert(-tagged_t0c(-e, t));
  if (use_contingent && tag.empty()) contingent_support(e, eff);
}

void prop_cancellation(int e, const std::set<int>& tag, std::set<int>& eff) {
  if (use_simple_cancellation && !use_s0s)
    for (const std::set<int>& t : tags_of(-e)) eff.insert(-tagged_t0c(-e, t));
  eff.insert(-tagged_t0c(-e, emptytag));
  if (use_contingent && tag.empty()) contingent_cancellation(e, eff);
}

void reset_tagged_atoms() {
  tags_t0c.clear();
  inv_tags_t0c.clear();
  tag2val.clear();
  tagval = 1;
}

}  // namespace t0c
