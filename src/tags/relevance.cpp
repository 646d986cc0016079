#include "tags/relevance.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <map>
#include <memory>

#include "contingent/t0c_cont.h"
#include "driver/options.h"
#include "driver/timing.h"
#include "logic/clauses.h"
#include "logic/unit_propagation.h"
#include "model/atom_index.h"
#include "model/instance_db.h"

namespace t0c {

std::vector<LitSet> relevant, relevant_n;
std::vector<LitSet> rev_relevant, rev_relevant_n;
std::vector<std::set<int>> relevant_obs, relevant_n_obs;
bool relevance_computed = false;
int relevance_passes = 0;

namespace {

const std::set<int> kNoLiterals;
const LitSet kNoLits;

clauses init_clauses;
bool init_clauses_ready = false;
std::unique_ptr<UnitPropagator> init_propagator;
std::map<int, std::set<int>> implies_cache;
std::map<int, std::set<int>> implies_known_cache;
// For a literal l: the union of rel(x) over the closure of l, built the first
// time l is asked about a literal outside rel(l).
std::map<int, LitSet> star_cache;

inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }

template <class Set>
Set& slot(std::vector<Set>& pos, std::vector<Set>& neg, int l) {
  const size_t a = atom_of(l);
  std::vector<Set>& table = l > 0 ? pos : neg;
  KOVRIN_CHECK(a >= 1 && a < table.size());
  return table[a];
}

template <class Set>
const Set& lookup(const std::vector<Set>& pos, const std::vector<Set>& neg, int l, const Set& none) {
  const size_t a = atom_of(l);
  const std::vector<Set>& table = l > 0 ? pos : neg;
  return a < table.size() ? table[a] : none;
}

std::set<int> as_set(const LitSet& s) { return s.to_set(); }
const std::set<int>& as_set(const std::set<int>& s) { return s; }

// The closure of true_literals, kept as the base of the known closures.
std::unique_ptr<UnitPropagator> known_propagator;
bool known_base_ok = false;
std::string known_base_text;          // the trace text of the base closure
std::vector<size_t> known_base_offset;  // where the text of each base literal starts

void append_lit_text(std::string& out, int x) {
  out += atoms[atom_of(x)];
  out += '(';
  out += std::to_string(x);
  out += ") ";
}

void print_implies_head(int l) {
  std::cout << "IMPLIES_WITH_INIT: From lit " << atoms[atom_of(l)] << "(" << l << ") obtaing the following lits:";
}

bool is_observable_literal(int j) { return atoms_observable.count(static_cast<int>(atom_of(j))) != 0; }

// rel(x) gets every literal of `from` (negated with `negate`), the inverse
// sets follow. The same as set_relevant(x, y) for every y, in any order.
bool union_into(int x, const LitSet& from, bool negate) {
  LitSet& to = slot(relevant, relevant_n, x);
  if (&to == &from) return false;
  return to.add_all(from, negate, [x](int y) { slot(rev_relevant, rev_relevant_n, y).insert(x); });
}

// The initial clauses, copied on first use and never rebuilt.
void ensure_init_clauses() {
  if (init_clauses_ready) return;
  init_clauses_ready = true;
  init_clauses.insert(disj.begin(), disj.end());
  init_propagator = std::make_unique<UnitPropagator>(init_clauses);
}

void implies_with_init_gen(int l, std::set<int>& s, std::map<int, std::set<int>>& cache) {
  ensure_init_clauses();
  auto hit = cache.find(l);
  if (hit != cache.end()) {
    s = hit->second;
    return;
  }
  // The closure is the same whatever the order of propagation; only on a
  // contradiction does the partial result depend on unit_res's own order.
  std::set<int> closed = s;
  if (init_propagator->close(closed)) {
    s.swap(closed);
  } else {
    clauses rest;
    unit_res(init_clauses, rest, s);
  }
  cache.emplace(l, s);
  print_implies_head(l);
  std::string text;
  for (int x : s) append_lit_text(text, x);
  std::cout << text << "\n";
}

}  // namespace

const LitSet& rel(int l) { return lookup(relevant, relevant_n, l, kNoLits); }
const LitSet& rev_rel(int l) { return lookup(rev_relevant, rev_relevant_n, l, kNoLits); }
const std::set<int>& rel_obs(int l) { return lookup(relevant_obs, relevant_n_obs, l, kNoLiterals); }

bool set_relevant(int l1, int l2) {
  const bool a = slot(relevant, relevant_n, l1).insert(l2);
  const bool b = slot(rev_relevant, rev_relevant_n, l2).insert(l1);
  return a || b;
}

void calc_relevant() {
  registerEntry("calc_relevant()");
  relevance_computed = true;
  LitSet::set_universe(natoms);
  for (auto* t : {&relevant, &relevant_n, &rev_relevant, &rev_relevant_n}) t->assign(natoms + 1, LitSet());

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
  // steps of a pass already see what earlier ones added. The step of an atom
  // i reads rel(i) and rev(i), which it never changes.
  auto transitivity = [](std::vector<LitSet>& rev, std::vector<LitSet>& rel_table) {
    bool changed = false;
    for (unsigned i = 1; i <= natoms; ++i) {
      const LitSet& targets = rel_table[i];
      rev[i].for_each([&](int x) {
        changed |= union_into(x, targets, false);
        return true;
      });
    }
    return changed;
  };
  for (int pass = 1;; ++pass) {
    bool changed = transitivity(rev_relevant, relevant);
    changed |= transitivity(rev_relevant_n, relevant_n);
    for (unsigned i = 1; i <= natoms; ++i) changed |= union_into(-static_cast<int>(i), relevant[i], true);
    for (unsigned i = 1; i <= natoms; ++i) changed |= union_into(static_cast<int>(i), relevant_n[i], true);
    relevance_passes = pass;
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
    rel(c).for_each([&](int j) {
      if (is_observable_literal(j) && seen.insert(j).second) found.push_back(j);
      return true;
    });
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
          const bool reaches = !rel(l2).for_each([&](int t) { return rel_obs(t).count(l) == 0; });
          if (!reaches) continue;
          for (int c : d) {
            if (c == l2) continue;
            rel(c).for_each([&](int j) {
              if (is_observable_literal(j) && seen.insert(j).second) produced.push_back(j);
              return true;
            });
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
  auto star = star_cache.find(l);
  if (star == star_cache.end()) {
    std::set<int> s;
    implies_with_init(l, s);
    LitSet reach;
    for (int x : s) reach.add_all(rel(x), false, [](int) {});
    star = star_cache.emplace(l, std::move(reach)).first;
  }
  return star->second.count(l2);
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

void for_each_implied_with_known(int l, const std::function<void(int)>& f) {
  ensure_init_clauses();
  if (!known_propagator) {
    known_propagator = std::make_unique<UnitPropagator>(init_clauses);
    known_base_ok = known_propagator->set_base(true_literals);
    if (known_base_ok)
      for (int x : known_propagator->base_closure()) {
        known_base_offset.push_back(known_base_text.size());
        append_lit_text(known_base_text, x);
      }
    known_base_offset.push_back(known_base_text.size());
  }
  std::vector<int> extra;
  if (!known_base_ok || !known_propagator->extend(l, extra)) {
    // A contradiction: the partial result is unit resolution's own.
    std::set<int> s;
    implies_with_init_and_known(l, s);
    for (int x : s) f(x);
    return;
  }
  const std::vector<int>& base = known_propagator->base_closure();
  print_implies_head(l);
  size_t from = 0;
  std::string text;
  for (int x : extra) {
    const size_t upto = static_cast<size_t>(std::lower_bound(base.begin(), base.end(), x) - base.begin());
    std::cout.write(known_base_text.data() + known_base_offset[from],
                    static_cast<std::streamsize>(known_base_offset[upto] - known_base_offset[from]));
    text.clear();
    append_lit_text(text, x);
    std::cout << text;
    from = upto;
  }
  std::cout.write(known_base_text.data() + known_base_offset[from],
                  static_cast<std::streamsize>(known_base_offset[base.size()] - known_base_offset[from]));
  std::cout << "\n";
  size_t i = 0;
  for (int x : extra) {
    for (; i < base.size() && base[i] < x; ++i) f(base[i]);
    f(x);
  }
  for (; i < base.size(); ++i) f(base[i]);
}

template <class Table>
void print_relevant(const Table& table, const char* prefix, const char* title) {
  std::cout << "====== Relevant result: " << title << "\n";
  for (unsigned i = 1; i <= natoms; ++i) {
    std::cout << prefix << atoms[i] << ": ";
    if (i < table.size())
      for (int x : as_set(table[i])) std::cout << (x < 0 ? "-" : "") << atoms[atom_of(x)] << " ";
    std::cout << "\n";
  }
  std::cout << "====== End of relevant result\n";
}
template void print_relevant(const std::vector<LitSet>&, const char*, const char*);
template void print_relevant(const std::vector<std::set<int>>&, const char*, const char*);

void reset_relevance() {
  for (auto* t : {&relevant, &relevant_n, &rev_relevant, &rev_relevant_n}) t->clear();
  relevant_obs.clear();
  relevant_n_obs.clear();
  relevance_computed = false;
  init_clauses.clear();
  init_clauses_ready = false;
  init_propagator.reset();
  known_propagator.reset();
  known_base_ok = false;
  known_base_text.clear();
  known_base_offset.clear();
  implies_cache.clear();
  implies_known_cache.clear();
  star_cache.clear();
}

}  // namespace t0c
