// Observation relevance, for the contingent translation: which observable
// literals are relevant to each literal, seeded from the initial clauses and
// spread along the relevance relation (relevance.cpp). It stays in tags/
// because the tag translation reads it (relevant_to) and contingent/ sits
// above tags/. One pass over the clauses and the literal sets.
#include <algorithm>
#include <iostream>
#include <set>
#include <vector>

#include "base/options.h"
#include "base/phase.h"
#include "logic/clauses.h"
#include "model/instance_db.h"
#include "tags/relevance.h"
#include "tags/relevance_detail.h"

namespace t0c {

namespace {

// The observable literals of each relevance set, in its order, found once
// per set (literals of one component share their set).
class ObservablesOfRel {
 public:
  // 1 + the component of c's relevance set, or 0 when c has none.
  size_t set_of(int c) const {
    const LitSet& r = rel(c);
    return &r == &kNoLits ? 0 : 1 + static_cast<size_t>(&r - relevance_components().data());
  }
  size_t sets() const { return relevance_components().size() + 1; }
  const std::vector<int>& of(int c) { return of_set(set_of(c)); }
  const std::vector<int>& of_set(size_t k) {
    if (k == 0) return none_;
    if (lists_.empty()) {
      lists_.resize(relevance_components().size());
      known_.assign(relevance_components().size(), 0);
    }
    std::vector<int>& list = lists_[k - 1];
    if (!known_[k - 1]) {
      known_[k - 1] = 1;
      relevance_components()[k - 1].for_each([&](int j) {
        if (is_observable_literal(j)) list.push_back(j);
        return true;
      });
    }
    return list;
  }

 private:
  std::vector<std::vector<int>> lists_;  // by component
  std::vector<char> known_;
  const std::vector<int> none_;
};

// Literal marks by node, cleared after each use.
class ScratchMarks {
 public:
  bool mark(int j) {
    const size_t n = node_of(j);
    if (n >= marked_.size()) marked_.resize(std::max(n + 1, 2 * marked_.size()), 0);
    if (marked_[n]) return false;
    marked_[n] = 1;
    touched_.push_back(n);
    return true;
  }
  void clear() {
    for (size_t n : touched_) marked_[n] = 0;
    touched_.clear();
  }

 private:
  std::vector<char> marked_;
  std::vector<size_t> touched_;
};

// The seeds of obs-relevance: every clause adds its observables to each of
// its literals. So a literal gets the observables of every relevance set met
// in its clauses: each set is taken once per literal, and each literal's
// set is built once, in order.
void seed_observation_relevance(const std::vector<ClauseView>& clauses, ObservablesOfRel& observables) {
  // Per clause, the relevance sets of its literals that hold observables.
  std::vector<uint32_t> start{0};
  std::vector<uint32_t> sets;
  // Per literal node, the clauses it is in.
  std::vector<std::vector<uint32_t>> clauses_of;
  std::vector<int> literals;
  for (uint32_t i = 0; i < clauses.size(); ++i) {
    const size_t first = sets.size();
    for (int c : clauses[i]) {
      const size_t k = observables.set_of(c);
      if (!observables.of_set(k).empty()) sets.push_back(static_cast<uint32_t>(k));
    }
    std::sort(sets.begin() + static_cast<long>(first), sets.end());
    sets.erase(std::unique(sets.begin() + static_cast<long>(first), sets.end()), sets.end());
    start.push_back(static_cast<uint32_t>(sets.size()));
    if (sets.size() == first) continue;
    for (int c : clauses[i]) {
      const size_t n = node_of(c);
      if (n >= clauses_of.size()) clauses_of.resize(std::max(n + 1, 2 * clauses_of.size()));
      if (clauses_of[n].empty()) literals.push_back(c);
      if (clauses_of[n].empty() || clauses_of[n].back() != i) clauses_of[n].push_back(i);
    }
  }
  std::vector<char> set_taken(observables.sets(), 0);
  std::vector<uint32_t> taken;
  ScratchMarks seen;
  std::vector<int> found;
  for (int c : literals) {
    found.clear();
    for (uint32_t i : clauses_of[node_of(c)])
      for (uint32_t x = start[i]; x < start[i + 1]; ++x) {
        const uint32_t k = sets[x];
        if (set_taken[k]) continue;
        set_taken[k] = 1;
        taken.push_back(k);
        for (int j : observables.of_set(k))
          if (seen.mark(j)) found.push_back(j);
      }
    for (uint32_t k : taken) set_taken[k] = 0;
    taken.clear();
    seen.clear();
    std::sort(found.begin(), found.end());
    LitSet& target = slot(relevant_obs, relevant_n_obs, c);
    if (target.empty()) {
      target.assign_sorted(std::vector<int>(found));
    } else {
      for (int j : found) target.insert(j);
    }
  }
}

}  // namespace

void calc_single_clause(const std::set<int>& d) {
  const std::vector<int> literals(d.begin(), d.end());
  ObservablesOfRel observables;
  seed_observation_relevance({ClauseView(literals.data(), literals.data() + literals.size())}, observables);
}

void calc_relevant_obs() {
  Phase phase("calc_relevant_obs()");
  relevant_obs.assign(natoms + 1, {});
  relevant_n_obs.assign(natoms + 1, {});

  ObservablesOfRel observables_of_rel;
  {
    std::vector<ClauseView> clauses(disj.begin(), disj.end());
    std::vector<int> pairs;
    pairs.reserve(2 * simple_unknown.size());
    for (int a : simple_unknown) {
      pairs.push_back(-a);  // ascending, as a clause is
      pairs.push_back(a);
      clauses.emplace_back(pairs.data() + pairs.size() - 2, pairs.data() + pairs.size());
    }
    seed_observation_relevance(clauses, observables_of_rel);
  }

  // l gains the observables of a clause d when a literal l2 of d reaches,
  // through rel, some t whose obs-relevance holds l; the literals that reach
  // such a t are the union of rev_rel(t), with the t kept in an inverse index.
  const size_t nodes = 2 * static_cast<size_t>(natoms) + 2;
  auto node = [](int x) { return 2 * atom_of(x) + (x < 0 ? 1 : 0); };
  std::vector<std::vector<int>> holders(nodes);  // j -> the t with j in rel_obs(t)
  for (int sign : {1, -1})
    for (size_t a = 1; a <= natoms; ++a)
      rel_obs(sign * static_cast<int>(a)).for_each([&](int j) {
        holders[node(j)].push_back(sign * static_cast<int>(a));
        return true;
      });
  auto observables = [&](int c) -> const std::vector<int>& { return observables_of_rel.of(c); };
  // A clause none of whose literals reaches an observable never produces.
  std::vector<ClauseView> producing;
  size_t producing_literals = 0;
  for (const ClauseView d : disj)
    for (int c : d)
      if (!observables(c).empty()) {
        producing.push_back(d);
        producing_literals += d.size();
        break;
      }
  // The producing clauses of each literal, in order: when few literals reach
  // l, only their clauses are scanned.
  std::vector<std::vector<uint32_t>> clauses_with(nodes);
  for (uint32_t i = 0; i < producing.size(); ++i)
    for (int c : producing[i]) clauses_with[node(c)].push_back(i);
  // The clauses of the literals reaching l are merged in clause order from
  // one cursor per literal: the scan mostly stops at the first clause.
  struct Cursor {
    uint32_t clause;
    const uint32_t* at;
    const uint32_t* end;
  };
  const auto later = [](const Cursor& a, const Cursor& b) { return a.clause > b.clause; };
  std::vector<Cursor> cursors;

  for (int n = 1;; ++n) {
    if (options.trace.verbose > 9) {
      for (int i = 0; i < n; ++i) std::cout << " .";
      std::cout << "\n";
    }
    bool changed = false;
    for (int l : all_atoms) {
      LitSet& obs_l = slot(relevant_obs, relevant_n_obs, l);
      if (obs_l.empty() || obs_l.size() == atoms_observable.size()) continue;
      const std::vector<int>& targets = holders[node(l)];
      if (targets.empty()) continue;
      LitSet reachers;
      for (int t : targets) reachers.add_all(rev_rel(t), [](int) {});
      size_t occurrences = 0;
      reachers.for_each([&](int r) {
        occurrences += clauses_with[node(r)].size();
        return 4 * occurrences < producing_literals;
      });
      const bool scan_all = 4 * occurrences >= producing_literals;
      cursors.clear();
      if (!scan_all) {
        reachers.for_each([&](int r) {
          const std::vector<uint32_t>& with = clauses_with[node(r)];
          if (!with.empty()) cursors.push_back({with[0], with.data(), with.data() + with.size()});
          return true;
        });
        std::make_heap(cursors.begin(), cursors.end(), later);
      }
      uint32_t next = 0;  // the clauses before it are done
      for (;;) {
        uint32_t i;
        if (scan_all) {
          if (next == producing.size()) break;
          i = next++;
        } else {
          while (!cursors.empty() && cursors.front().clause < next) {
            std::pop_heap(cursors.begin(), cursors.end(), later);
            Cursor& c = cursors.back();
            if (++c.at == c.end) {
              cursors.pop_back();
            } else {
              c.clause = *c.at;
              std::push_heap(cursors.begin(), cursors.end(), later);
            }
          }
          if (cursors.empty()) break;
          i = cursors.front().clause;
          next = i + 1;
        }
        const ClauseView d = producing[i];
        if (d.count(l)) continue;
        int reaching = 0, only = 0;
        for (int l2 : d)
          if (reachers.count(l2)) {
            ++reaching;
            only = l2;
          }
        if (reaching == 0) continue;
        bool produced = false;
        for (int c : d)
          if ((reaching > 1 || c != only) && !observables(c).empty()) produced = true;
        if (!produced) continue;
        for (int c : d) {
          if (reaching == 1 && c == only) continue;
          for (int j : observables(c))
            if (obs_l.insert(j)) {
              changed = true;
              holders[node(j)].push_back(l);
            }
        }
        break;
      }
    }
    if (!changed) break;
  }

  if (options.trace.verbose > 9) {
    print_relevant("", "relevant obs", [](int l) { return rel_obs(l).to_set(); });
    print_relevant("-", "relevant obs", [](int l) { return rel_obs(l).to_set(); });
  }
}

const LitSet& rel_obs(int l) { return lookup(relevant_obs, relevant_n_obs, l, kNoLits); }

bool obs_relevant(int l, int x) { return rel_obs(l).count(x); }

}  // namespace t0c
