/*
 * Creates label and flag atoms on demand and finds them again by literal and set. Both kinds are
 * appended to atoms_p, and their index there is stored in the maps labels and flags. make_label
 * also creates the matching flags, so labeled and flag can be called afterwards; they check that
 * the entry exists and never create it.
 */
#include "knowledge/labels.h"

#include "base/errors.h"
#include "knowledge/knowledge_atoms.h"
#include "logic/cartesian.h"
#include "model/atom_index.h"
#include "model/instance_db.h"

namespace lxi {
namespace {
const std::string& atom_name(int l) {
  const unsigned a = static_cast<unsigned>(l < 0 ? -l : l);
  KOVRIN_CHECK(l != 0 && a < atoms.size());
  return atoms[a];
}
}  // namespace

std::set<std::set<int>> cases(const std::set<int>& xs) {
  std::set<std::set<int>> groups;
  for (int x : xs) {
    KOVRIN_CHECK(x >= 0 && static_cast<size_t>(x) < oneof.size());
    // Positions whose groups hold the same literals collapse into one factor of the product,
    // because groups is a set.
    groups.insert(oneof[x]);
  }
  return cartesian(groups);
}

void make_label(Act& /*a*/, int l, const std::set<int>& xis) {
  if (there_is_labeled(l, xis)) return;
  std::string name;
  if (l < 0) name += "n_";
  name += atom_name(l);
  name += "__";
  for (int x : xis) {
    name += "_";
    if (x < 0) name += "-";
    name += atom_name(x);
  }
  atoms_p.push_back(std::move(name));
  labels[{l, xis}] = static_cast<int>(atoms_p.size()) - 1;
  KOVRIN_CHECK(there_is_labeled(l, xis));

  // One flag per choice of a group for every literal of xis.
  std::set<std::set<int>> positions;
  for (int x : xis) {
    auto it = x2oneof.find(x);
    positions.insert(it == x2oneof.end() ? std::set<int>{} : it->second);
  }
  // If one literal of xis lies in group 0 and another in groups 1 and 2, the flags cover {0, 1}
  // and {0, 2}.
  for (const std::set<int>& xs : cartesian(positions)) make_flag(l, xs);
}

void make_flag(int l, const std::set<int>& xs) {
  // Labels for different cases of the same groups lead to the same flag, so this test keeps a
  // second atom from replacing the first in the map.
  if (flags.count({l, xs})) return;
  std::string name = "flag_";
  if (l < 0) name += "n_";
  name += atom_name(l);
  for (int x : xs) {
    name += "__";
    name += std::to_string(x);
  }
  atoms_p.push_back(std::move(name));
  flags[{l, xs}] = static_cast<int>(atoms_p.size()) - 1;
}

int labeled(int l, const std::set<int>& xis) {
  auto it = labels.find({l, xis});
  KOVRIN_CHECK(it != labels.end());
  return it->second;
}

bool there_is_labeled(int l, const std::set<int>& xis) { return labels.count({l, xis}) != 0; }

int flag(int l, const std::set<int>& xs) {
  auto it = flags.find({l, xs});
  KOVRIN_CHECK(it != flags.end());
  return it->second;
}

bool is_labelable_static(int l, const std::set<int>& xs) {
  for (const std::set<int>& c : cases(xs))
    if (!there_is_labeled(l, c)) return false;
  return true;
}

}  // namespace lxi
