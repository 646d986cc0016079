// The unit-propagation closures of literals under the initial clauses
// (with or without the literals known initially), for the relevance
// relation and the tag translation. Each closure is computed once per
// literal and cached; each prints its trace line when computed.
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "logic/clauses.h"
#include "logic/unit_propagation.h"
#include "model/instance_db.h"
#include "tags/relevance.h"
#include "tags/relevance_detail.h"

namespace t0c {

namespace {

// The closures' tables and caches, for one run: reset_initial_closures()
// puts a fresh one in place.
struct ClosureState {
  ClauseList init_clause_list;
  bool init_clauses_ready = false;
  clauses init_clauses;
  bool init_clause_set_ready = false;
  std::unique_ptr<UnitPropagator> init_propagator;
  std::map<int, std::set<int>> implies_cache;
  std::map<int, std::set<int>> implies_known_cache;
  // The closure of true_literals, kept as the base of the known closures.
  std::unique_ptr<UnitPropagator> known_propagator;
  bool known_base_ok = false;
  std::string known_base_text;            // the trace text of the base closure
  std::vector<size_t> known_base_offset;  // where the text of each base literal starts
};
ClosureState state;
auto& init_clause_list = state.init_clause_list;
auto& init_clauses_ready = state.init_clauses_ready;
auto& init_clauses = state.init_clauses;
auto& init_clause_set_ready = state.init_clause_set_ready;
auto& init_propagator = state.init_propagator;
auto& implies_cache = state.implies_cache;
auto& implies_known_cache = state.implies_known_cache;
auto& known_propagator = state.known_propagator;
auto& known_base_ok = state.known_base_ok;
auto& known_base_text = state.known_base_text;
auto& known_base_offset = state.known_base_offset;

void print_implies_head(int l) {
  std::cout << "IMPLIES_WITH_INIT: From lit " << atoms[atom_of(l)] << "(" << l << ") obtaing the following lits:";
}

// The initial clauses, copied on first use and never rebuilt. The
// propagators read the copy as it is; the ordered clause set, which only
// the rare contradictions need, is made from it when first asked for.
void ensure_init_clauses() {
  if (init_clauses_ready) return;
  init_clauses_ready = true;
  init_clause_list = disj;
  init_propagator = std::make_unique<UnitPropagator>(init_clause_list);
}

const clauses& init_clause_set() {
  ensure_init_clauses();
  if (!init_clause_set_ready) {
    init_clause_set_ready = true;
    init_clauses.insert(init_clause_list.begin(), init_clause_list.end());
  }
  return init_clauses;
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
    unit_res(init_clause_set(), rest, s);
  }
  cache.emplace(l, s);
  print_implies_head(l);
  std::string text;
  for (int x : s) append_lit_text(text, x);
  std::cout << text << "\n";
}

}  // namespace

void append_lit_text(std::string& out, int x) {
  out += atoms[atom_of(x)];
  out += '(';
  out += std::to_string(x);
  out += ") ";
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

void for_each_implied_with_known(int l, const std::vector<int>& among, const std::function<void(int)>& f) {
  ensure_init_clauses();
  if (!known_propagator) {
    known_propagator = std::make_unique<UnitPropagator>(init_clause_list);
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
    for (int x : among)
      if (s.count(x)) f(x);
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
  // The closure is the base with the extra literals: far more than are asked
  // about, so the asked ones are looked up in it.
  for (int x : among)
    if (std::binary_search(base.begin(), base.end(), x) || std::binary_search(extra.begin(), extra.end(), x)) f(x);
}

void reset_initial_closures() { state = ClosureState{}; }

}  // namespace t0c
