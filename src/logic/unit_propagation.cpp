#include "logic/unit_propagation.h"

#include <cstdlib>

namespace {
inline size_t atom_of(int l) { return static_cast<size_t>(std::abs(l)); }
inline size_t slot(int l) { return l > 0 ? 2 * static_cast<size_t>(l) : 2 * static_cast<size_t>(-l) + 1; }
}  // namespace

UnitPropagator::UnitPropagator(const clauses& cs) {
  size_t max_atom = 0;
  for (const clause& c : cs)
    for (int l : c) max_atom = std::max(max_atom, atom_of(l));
  falsified_by_.resize(2 * max_atom + 2);
  value_.assign(max_atom + 1, 0);
  for (const clause& c : cs) {
    if (c.size() == 1) {
      units_.push_back(*c.begin());
      continue;
    }
    const uint32_t index = static_cast<uint32_t>(clauses_.size());
    clauses_.emplace_back(c.begin(), c.end());
    for (int l : c) falsified_by_[slot(-l)].push_back(index);
  }
  false_count_.assign(clauses_.size(), 0);
}

bool UnitPropagator::assign(int l) {
  const size_t a = atom_of(l);
  if (a >= value_.size()) {
    trail_.push_back(l);  // in no clause: nothing follows from it
    return true;
  }
  const int8_t want = l > 0 ? 1 : -1;
  if (value_[a] == want) return true;
  if (value_[a] == -want) return false;
  value_[a] = want;
  trail_.push_back(l);
  return true;
}

bool UnitPropagator::close(std::set<int>& s) {
  trail_.clear();
  touched_.clear();
  bool ok = true;
  for (int l : s) ok = ok && assign(l);
  for (int l : units_) ok = ok && assign(l);
  for (size_t next = 0; ok && next < trail_.size(); ++next) {
    const int l = trail_[next];
    if (atom_of(l) >= value_.size()) continue;
    for (uint32_t ci : falsified_by_[slot(l)]) {
      if (false_count_[ci]++ == 0) touched_.push_back(ci);
      const std::vector<int>& c = clauses_[ci];
      if (false_count_[ci] + 1 < c.size()) continue;
      int open = 0;
      bool satisfied = false;
      for (int x : c) {
        const int8_t v = value_[atom_of(x)];
        const int8_t lit_value = x > 0 ? v : static_cast<int8_t>(-v);
        if (lit_value > 0) {
          satisfied = true;
          break;
        }
        if (lit_value == 0) open = x;
      }
      if (satisfied) continue;
      if (open == 0) {
        ok = false;
        break;
      }
      if (false_count_[ci] + 1 == c.size() && !assign(open)) {
        ok = false;
        break;
      }
    }
  }
  if (ok) s.insert(trail_.begin(), trail_.end());
  for (int l : trail_)
    if (atom_of(l) < value_.size()) value_[atom_of(l)] = 0;
  for (uint32_t ci : touched_) false_count_[ci] = 0;
  return ok;
}
