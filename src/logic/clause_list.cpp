#include "logic/clause_list.h"

#include <cstdlib>
#include <numeric>
#include <queue>

#include "logic/clauses.h"

bool ClauseList::sorted_unique() const {
  for (size_t i = 1; i < size(); ++i)
    if (!clause_less((*this)[i - 1], (*this)[i])) return false;
  return true;
}

void ClauseList::normalize() {
  if (sorted_unique()) return;
  std::vector<size_t> order(size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return clause_less((*this)[a], (*this)[b]); });
  ClauseList sorted;
  sorted.reserve(size(), literal_count());
  for (size_t i : order)
    if (sorted.empty() || !clause_equal(sorted.back(), (*this)[i])) sorted.add((*this)[i]);
  swap(sorted);
}

ClauseList merge_clause_lists(std::vector<ClauseList>& runs) {
  size_t clauses = 0, lits = 0;
  std::vector<size_t> order;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].empty()) continue;
    order.push_back(r);
    clauses += runs[r].size();
    lits += runs[r].literal_count();
  }
  ClauseList out;
  out.reserve(clauses, lits);
  // Runs that follow one another without overlapping are simply joined.
  std::sort(order.begin(), order.end(),
            [&runs](size_t a, size_t b) { return clause_less(runs[a][0], runs[b][0]); });
  bool apart = true;
  for (size_t k = 1; k < order.size() && apart; ++k)
    apart = clause_less(runs[order[k - 1]].back(), runs[order[k]][0]);
  if (apart) {
    // The first run is taken over, not copied: it is usually the big one.
    if (!order.empty()) {
      out.swap(runs[order[0]]);
      out.reserve(clauses, lits);
    }
    for (size_t k = 1; k < order.size(); ++k)
      for (const ClauseView c : runs[order[k]]) out.add(c);
    for (ClauseList& r : runs) r.release();
    return out;
  }
  // A heap of the next clause of every run.
  using Cursor = std::pair<size_t, size_t>;  // run, position
  auto later = [&runs](const Cursor& a, const Cursor& b) {
    return clause_less(runs[b.first][b.second], runs[a.first][a.second]);
  };
  std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> next(later);
  for (size_t r : order) next.push({r, 0});
  while (!next.empty()) {
    auto [r, i] = next.top();
    next.pop();
    // A run holds no repetitions: only its first clause of a stretch can
    // repeat one of another run. Long stretches go out without the heap.
    const ClauseView first = runs[r][i];
    if (out.empty() || !clause_equal(out.back(), first)) out.add(first);
    while (++i < runs[r].size()) {
      if (!next.empty() && !clause_less(runs[r][i], runs[next.top().first][next.top().second])) {
        next.push({r, i});
        break;
      }
      out.add(runs[r][i]);
    }
  }
  for (ClauseList& r : runs) r.release();
  return out;
}

namespace {

// Membership of literals in the unit set, by literal.
class LiteralMask {
 public:
  explicit LiteralMask(int max_atom) : bits_(2 * (static_cast<size_t>(max_atom) + 1), 0) {}
  void set(int l) {
    const size_t i = index(l);
    if (i < bits_.size()) bits_[i] = 1;
  }
  bool has(int l) const {
    const size_t i = index(l);
    return i < bits_.size() && bits_[i];
  }

 private:
  static size_t index(int l) {
    return l < 0 ? 2 * static_cast<size_t>(-static_cast<long long>(l)) + 1 : 2 * static_cast<size_t>(l);
  }
  std::vector<char> bits_;
};

// Whether some clause holds a unit or the negation of one: a pass over
// clauses that none touches keeps every clause as it is.
bool touches(const ClauseList& cs, const LiteralMask& in_unit) {
  for (const ClauseView c : cs)
    for (int l : c)
      if (in_unit.has(l) || in_unit.has(-l)) return true;
  return false;
}

// The passes of unit resolution, clause by clause in set order, exactly as
// over a clause set (a contradiction stops in the middle of a pass and keeps
// what the pass had kept so far).
bool propagate(ClauseList& res, std::set<int>& unit, LiteralMask& in_unit) {
  std::vector<int> relevant, copy;
  bool derived = true;
  while (derived) {
    derived = false;
    if (!touches(res, in_unit)) break;
    ClauseList work;
    work.swap(res);
    bool contradiction = false, reordered = false;
    for (const ClauseView c : work) {
      relevant.clear();
      for (int l : c) {
        if (in_unit.has(l)) relevant.push_back(l);
        if (in_unit.has(-l)) relevant.push_back(-l);
      }
      if (relevant.empty() && c.size() != 1) {
        res.add(c);
        continue;
      }
      std::sort(relevant.begin(), relevant.end());
      copy.assign(c.begin(), c.end());
      bool dropped = false;
      for (int u : relevant) {
        // Satisfaction looks at the clause as written, not at the reduced copy.
        if (c.count(u)) {
          dropped = true;
          break;
        }
        auto at = std::lower_bound(copy.begin(), copy.end(), -u);
        if (at != copy.end() && *at == -u) {
          copy.erase(at);
          if (copy.empty()) {
            contradiction = true;
            break;
          }
        }
      }
      if (contradiction) break;
      if (copy.size() == 1) {
        unit.insert(copy[0]);
        in_unit.set(copy[0]);
        derived = true;
      } else if (!dropped) {
        res.add_sorted(copy.data(), copy.data() + copy.size());
        reordered = true;
      }
    }
    work.release();
    if (reordered) res.normalize();
    if (contradiction) return false;
  }
  return !has_complementary_pair(unit);
}

}  // namespace

bool unit_res_consume(ClauseList& cs, ClauseList& res, std::set<int>& unit) {
  res.clear();
  int max_atom = 0;
  for (const ClauseView c : cs)
    for (int l : c) max_atom = std::max(max_atom, std::abs(l));
  LiteralMask in_unit(max_atom);
  for (int u : unit) in_unit.set(u);
  bool has_units = false;
  for (const ClauseView c : cs) has_units = has_units || c.size() == 1;
  if (!has_units) {
    res.swap(cs);
    cs.clear();
    return propagate(res, unit, in_unit);
  }
  for (const ClauseView c : cs) {
    if (c.size() == 1) {
      unit.insert(*c.begin());
      in_unit.set(*c.begin());
    } else {
      res.add(c);
    }
  }
  cs.release();
  return propagate(res, unit, in_unit);
}
