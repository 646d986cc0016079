#include "tags/relevance.h"

#include <iostream>
#include <map>

#include "contingent/t0c_cont.h"
#include "driver/options.h"
#include "driver/timing.h"
#include "logic/clauses.h"
#include "model/atom_index.h"
#include "model/instance_db.h"

namespace t0c {

std::vector<std::set<int>> relevant, relevant_n;
std::vector<std::set<int>> rev_relevant, rev_relevant_n;
std::vector<std::set<int>> relevant_obs, relevant_n_obs;
bool relevance_computed = false;

namespace {

const std::set<int> kNoLiterals;

clauses init_clauses;
bool init_clauses_ready = false;
std::map<int, std::set<int>> implies_cache;
std::map<int, std::set<int>> implies_known_cache;

inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }

std::set<int>& slot(std::vector<std::set<int>>& pos, std::vector<std::set<int>>& neg, int l) {
  const size_t a = atom_of(l);
  std::vector<std::set<int>>& table = l > 0 ? pos : neg;
  KOVRIN_CHECK(a >= 1 && a < table.size());
  return table[a];
}

const std::set<int>& lookup(const std::vector<std::set<int>>& pos, const std::vector<std::set<int>>& neg, int l) {
  const size_t a = atom_of(l);
  const std::vector<std::set<int>>& table = l > 0 ? pos : neg;
  return a < table.size() ? table[a] : kNoLiterals;
}

bool is_observable_literal(int j) { return atoms_observable.count(static_cast<int>(atom_of(j))) != 0; }

// Adds every literal of `from` to rel(x) and x to the inverse sets of the
// new ones. `from` is never rel(x) itself.
bool union_into(int x, const std::set<int>& from) {
  std::set<int>& to = slot(relevant, relevant_n, x);
  if (&to == &from) return false;
  bool changed = false;
  auto hint = to.begin();
  for (int y : from) {
    const size_t before = to.size();
    hint = to.insert(hint, y);
    if (to.size() != before) {
      slot(rev_relevant, rev_relevant_n, y).insert(x);
      changed = true;
    }
    ++hint;
  }
  return changed;
}

void implies_with_init_gen(int l, std::set<int>& s, std::map<int, std::set<int>>& cache) {
  if (!init_clauses_ready) {
    init_clauses_ready = true;
    init_clauses.insert(disj.begin(), disj.end());
  }
  auto hit = cache.find(l);
  if (hit != cache.end()) {
    s = hit->second;
    return;
  }
  clauses rest;
  unit_res(init_clauses, rest, s);  // a contradiction leaves s as propagation left it
  cache.emplace(l, s);
  std::cout << "IMPLIES_WITH_INIT: From lit " << atoms[atom_of(l)] << "(" << l << ") obtaing the following lits:";
  for (int x : s) std::cout << atoms[atom_of(x)] << "(" << x << ") ";
  std::cout << "\n";
}

}  // namespace

const std::set<int>& rel(int l) { return lookup(relevant, relevant_n, l); }
const std::set<int>& rev_rel(int l) { return lookup(rev_relevant, rev_relevant_n, l); }
const std::set<int>& rel_obs(int l) { return lookup(relevant_obs, relevant_n_obs, l); }

bool set_relevant(int l1, int l2) {
  const bool a = slot(relevant, relevant_n, l1).insert(l2).second;
  const bool b = slot(rev_relevant, rev_relevant_n, l2).insert(l1).second;
  return a || b;
}

void calc_relevant() {
  registerEntry("calc_relevant()");
  relevance_computed = true;
  for (auto* t : {&relevant, &relevant_n, &rev_relevant, &rev_relevant_n}) t->assign(natoms + 1, {});

  for (int a : all_atoms) {
    set_relevant(a, a);
    set_relevant(-a, -a);
  }
  for (size_t i = 1; i < actions.size(); ++i)
    for (const When& w : actions[i].conds)
      for (int c : w.prec)
        for (int e : w.eff) set_relevant(c, e);

  std::cout << "starting iterations...\n";
  // Each pass applies transitivity and the negation rules in place, so later
  // steps of a pass already see what earlier ones added.
  for (int pass = 1;; ++pass) {
    bool changed = false;
    for (unsigned i = 1; i <= natoms; ++i) {
      const std::set<int>& targets = relevant[i];
      for (int x : rev_relevant[i]) changed |= union_into(x, targets);
    }
    for (unsigned i = 1; i <= natoms; ++i) {
      const std::set<int>& targets = relevant_n[i];
      for (int x : rev_relevant_n[i]) changed |= union_into(x, targets);
    }
    for (unsigned i = 1; i <= natoms; ++i) {
      const int li = static_cast<int>(i);
      for (int j : relevant[i]) changed |= set_relevant(-li, -j);
    }
    for (unsigned i = 1; i <= natoms; ++i) {
      const int li = static_cast<int>(i);
      for (int j : relevant_n[i]) changed |= set_relevant(li, -j);
    }
    if (pass % 20 == 0) std::cout << "iteration: " << pass << "\n";
    if (!changed) break;
  }

  if (verbose > 9) {
    print_relevant(relevant, "", "relevant");
    print_relevant(relevant_n, "-", "relevant");
  }
  registerExit();
}

void calc_single_clause(const std::set<int>& d) {
  std::vector<int> found;
  std::set<int> seen;
  for (int c : d)
    for (int j : rel(c))
      if (is_observable_literal(j) && seen.insert(j).second) found.push_back(j);
  for (int c : d) {
    std::set<int>& target = slot(relevant_obs, relevant_n_obs, c);
    target.insert(found.begin(), found.end());
  }
}

void calc_relevant_obs() {
  registerEntry("calc_relevant_obs()");
  relevant_obs.assign(natoms + 1, {});
  relevant_n_obs.assign(natoms + 1, {});

  for (const std::set<int>& d : disj) calc_single_clause(d);
  for (int a : simple_unknown) calc_single_clause({a, -a});

  for (int n = 1;; ++n) {
    if (verbose > 9) {
      for (int i = 0; i < n; ++i) std::cout << " .";
      std::cout << "\n";
    }
    bool changed = false;
    for (int l : all_atoms) {
      std::set<int>& obs_l = slot(relevant_obs, relevant_n_obs, l);
      if (obs_l.empty() || obs_l.size() == atoms_observable.size()) continue;
      for (const std::set<int>& d : disj) {
        if (d.count(l)) continue;
        std::vector<int> produced;
        std::set<int> seen;
        for (int l2 : d) {
          bool reaches = false;
          for (int t : rel(l2))
            if (rel_obs(t).count(l)) {
              reaches = true;
              break;
            }
          if (!reaches) continue;
          for (int c : d) {
            if (c == l2) continue;
            for (int j : rel(c))
              if (is_observable_literal(j) && seen.insert(j).second) produced.push_back(j);
          }
        }
        if (produced.empty()) continue;
        for (int j : produced) changed |= obs_l.insert(j).second;
        break;
      }
    }
    if (!changed) break;
  }

  if (verbose > 9) {
    print_relevant(relevant_obs, "", "relevant obs");
    print_relevant(relevant_n_obs, "-", "relevant obs");
  }
  registerExit();
}

bool is_relevant_star(int l, int l2) {
  if (!relevance_computed) return true;
  if (rel(l).count(l2)) return true;
  std::set<int> s;
  implies_with_init(l, s);
  for (int x : s)
    if (rel(x).count(l2)) return true;
  return false;
}

bool relevant_to(int t, int x) {
  if (!relevance_computed) return true;
  return is_relevant_star(t, x) || rel_obs(t).count(x) != 0;
}

void implies_with_init(int l, std::set<int>& s) {
  s.insert(l);
  implies_with_init_gen(l, s, implies_cache);
}

void implies_with_init_and_known(int l, std::set<int>& s) {
  s = true_literals;
  s.insert(l);
  implies_with_init_gen(l, s, implies_known_cache);
}

void print_relevant(const std::vector<std::set<int>>& table, const char* prefix, const char* title) {
  std::cout << "====== Relevant result: " << title << "\n";
  for (unsigned i = 1; i <= natoms; ++i) {
    std::cout << prefix << atoms[i] << ": ";
    if (i < table.size())
      for (int x : table[i]) std::cout << (x < 0 ? "-" : "") << atoms[atom_of(x)] << " ";
    std::cout << "\n";
  }
  std::cout << "====== End of relevant result\n";
}

void reset_relevance() {
  for (auto* t : {&relevant, &relevant_n, &rev_relevant, &rev_relevant_n, &relevant_obs, &relevant_n_obs})
    t->clear();
  relevance_computed = false;
  init_clauses.clear();
  init_clauses_ready = false;
  implies_cache.clear();
  implies_known_cache.clear();
}

}  // namespace t0c
