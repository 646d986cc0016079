/*
 * Derives what follows from a set of literals by unit propagation over fixed clauses. Clauses are
 * indexed by the literals that falsify them, with one-literal clauses kept apart. The trail of
 * assigned literals doubles as the work queue of propagate, and undo_to rolls it back to a mark.
 * extend builds on the state set_base leaves, whereas close discards that state.
 */
#include "logic/unit_propagation.h"

#include <algorithm>
#include <cstdlib>

namespace {
inline size_t atom_of(int l) { return static_cast<size_t>(std::abs(l)); }
// Signs interleave: 3 maps to 6 and -3 to 7, hence the 2 * max_atom + 2 lists in build.
inline size_t slot(int l) { return l > 0 ? 2 * static_cast<size_t>(l) : 2 * static_cast<size_t>(-l) + 1; }
}  // namespace

UnitPropagator::UnitPropagator(const clauses& cs) { build(cs); }
UnitPropagator::UnitPropagator(const ClauseList& cs) { build(cs); }

template <class Clauses>
void UnitPropagator::build(const Clauses& cs) {
  size_t max_atom = 0;
  for (const auto& c : cs)
    for (int l : c) max_atom = std::max(max_atom, atom_of(l));
  falsified_by_.resize(2 * max_atom + 2);
  value_.assign(max_atom + 1, 0);
  for (const auto& c : cs) {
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
  if (a >= value_.size()) value_.resize(a + 1, 0);  // an atom of no clause
  const int8_t want = l > 0 ? 1 : -1;
  if (value_[a] == want) return true;
  if (value_[a] == -want) return false;
  value_[a] = want;
  trail_.push_back(l);
  return true;
}

bool UnitPropagator::propagate(size_t from) {
  for (size_t next = from; next < trail_.size(); ++next) {
    const int l = trail_[next];
    // assign accepts atoms beyond those of the clauses, and these have no list.
    if (slot(l) >= falsified_by_.size()) continue;
    for (uint32_t ci : falsified_by_[slot(l)]) {
      ++false_count_[ci];
      counted_.push_back(ci);
      const std::vector<int>& c = clauses_[ci];
      // A three-literal clause is first scanned at its second count. Counts lag behind value_ for
      // literals still queued, so the scan can find every literal false, which is a conflict.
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
      if (open == 0 || !assign(open)) return false;
    }
  }
  return true;
}

void UnitPropagator::undo_to(size_t trail_mark, size_t count_mark) {
  for (size_t i = trail_mark; i < trail_.size(); ++i) value_[atom_of(trail_[i])] = 0;
  trail_.resize(trail_mark);
  for (size_t i = count_mark; i < counted_.size(); ++i) --false_count_[counted_[i]];
  counted_.resize(count_mark);
}

bool UnitPropagator::close(std::set<int>& s) {
  undo_to(0, 0);
  base_closure_.clear();
  bool ok = true;
  for (int l : s) ok = ok && assign(l);
  for (int l : units_) ok = ok && assign(l);
  ok = ok && propagate(0);
  // On a conflict s stays unchanged.
  if (ok) s.insert(trail_.begin(), trail_.end());
  undo_to(0, 0);
  return ok;
}

bool UnitPropagator::set_base(const std::set<int>& base) {
  undo_to(0, 0);
  bool ok = true;
  for (int l : base) ok = ok && assign(l);
  for (int l : units_) ok = ok && assign(l);
  ok = ok && propagate(0);
  // Filled even on a conflict, then with the literals assigned up to that point. On success the
  // trail stays in place for extend.
  base_closure_ = trail_;
  std::sort(base_closure_.begin(), base_closure_.end());
  if (!ok) undo_to(0, 0);
  return ok;
}

bool UnitPropagator::extend(int l, std::vector<int>& extra) {
  const size_t trail_mark = trail_.size(), count_mark = counted_.size();
  const bool ok = assign(l) && propagate(trail_mark);
  // Includes l itself, but is empty if the base already implies l or its negation.
  extra.assign(trail_.begin() + static_cast<long>(trail_mark), trail_.end());
  std::sort(extra.begin(), extra.end());
  undo_to(trail_mark, count_mark);
  return ok;
}
