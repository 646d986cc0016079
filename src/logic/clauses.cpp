#include "logic/clauses.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>


namespace {

// The passes of unit resolution over `res`, whose unit clauses are already
// in `unit`.
bool propagate(clauses& res, std::set<int>& unit);

}  // namespace

bool unit_res(const clauses& cs, clauses& res, std::set<int>& unit) {
  res.clear();
  for (const clause& c : cs) {
    if (c.size() == 1)
      unit.insert(*c.begin());
    else
      res.insert(res.end(), c);
  }
  return propagate(res, unit);
}

bool unit_res_consume(clauses& cs, clauses& res, std::set<int>& unit) {
  res.clear();
  while (!cs.empty()) {
    auto node = cs.extract(cs.begin());
    if (node.value().size() == 1)
      unit.insert(*node.value().begin());
    else
      res.insert(res.end(), std::move(node));
  }
  return propagate(res, unit);
}

namespace {

bool propagate(clauses& res, std::set<int>& unit) {
  // Only the units that mention a literal of the clause matter, taken in
  // ascending order as a walk over the whole unit set would meet them.
  std::vector<int> relevant;
  bool derived = true;
  while (derived) {
    derived = false;
    clauses work;
    work.swap(res);
    for (auto next = work.begin(); next != work.end();) {
      auto at = next++;
      const clause& c = *at;
      relevant.clear();
      for (int l : c) {
        if (unit.count(l)) relevant.push_back(l);
        if (unit.count(-l)) relevant.push_back(-l);
      }
      if (relevant.empty()) {
        // Untouched: the clause moves over as it is, without a copy.
        if (c.size() != 1) {
          res.insert(res.end(), work.extract(at));
          continue;
        }
      }
      std::sort(relevant.begin(), relevant.end());

      clause copy = c;
      bool dropped = false;
      for (int u : relevant) {
        // Satisfaction looks at the clause as written, not at the reduced copy.
        if (c.count(u)) {
          dropped = true;
          break;
        }
        if (copy.erase(-u) && copy.empty()) return false;
      }
      if (copy.size() == 1) {
        unit.insert(*copy.begin());
        derived = true;
      } else if (!dropped) {
        res.insert(std::move(copy));
      }
    }
  }

  return !has_complementary_pair(unit);
}

}  // namespace

bool has_complementary_pair(const std::set<int>& lits) {
  // The negative literals ascending meet the positive ones descending: one
  // merge pass, not a lookup per literal of sets that hold every atom.
  auto neg = lits.begin();
  auto pos = lits.rbegin();
  while (neg != lits.end() && *neg < 0 && pos != lits.rend() && *pos > 0) {
    const int a = -*neg;
    if (a == *pos) return true;
    if (a > *pos)
      ++neg;
    else
      ++pos;
  }
  return false;
}

namespace t0c {

namespace {
void printLitName(int l, const std::vector<std::string>& names) {
  if (l < 1) std::cout << '-';
  size_t a = static_cast<size_t>(std::labs(static_cast<long>(l)));
  if (a < names.size()) std::cout << names[a];
}
}  // namespace

void pset(const std::set<int>& s) {
  for (int l : s) std::cout << l << ", ";
  std::cout << '\n';
}

void pmap(const std::map<int, std::set<std::set<int>>>& m) {
  for (const auto& [key, sets] : m) {
    std::cout << key << " -> [";
    for (const std::set<int>& s : sets) {
      std::cout << "( ";
      for (int x : s) std::cout << x << ", ";
      std::cout << " ); ";
    }
    std::cout << " ]   ";
  }
  std::cout << '\n';
}

void ptags(const lit2tags_t& m, const std::vector<std::string>& names) {
  for (const auto& [lit, tags] : m) {
    printLitName(lit, names);
    std::cout << " -> [";
    for (const std::set<int>& t : tags) {
      std::cout << "( ";
      for (int x : t) {
        printLitName(x, names);
        std::cout << ", ";
      }
      std::cout << " ); ";
    }
    std::cout << " ]   " << '\n';
  }
  std::cout << '\n';
}

}  // namespace t0c
