#include "tags/relevance.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "model/observable_atoms.h"
#include "logic/clauses.h"
#include "logic/unit_propagation.h"
#include "model/atom_index.h"
#include "model/instance_db.h"

namespace t0c {

std::vector<LitSet> relevant_obs, relevant_n_obs;
bool relevance_computed = false;

namespace {

const LitSet kNoLits;

ClauseList init_clause_list;
bool init_clauses_ready = false;
clauses init_clauses;
bool init_clause_set_ready = false;
std::unique_ptr<UnitPropagator> init_propagator;
std::map<int, std::set<int>> implies_cache;
std::map<int, std::set<int>> implies_known_cache;
// For a literal l: the union of rel(x) over the closure of l, built the first
// time l is asked about a literal outside rel(l).
std::vector<std::unique_ptr<LitSet>> star_cache;  // by literal node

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


// The closure of true_literals, kept as the base of the known closures.
std::unique_ptr<UnitPropagator> known_propagator;
bool known_base_ok = false;
std::string known_base_text;          // the trace text of the base closure
std::vector<size_t> known_base_offset;  // where the text of each base literal starts

}  // namespace

void append_lit_text(std::string& out, int x) {
  out += atoms[atom_of(x)];
  out += '(';
  out += std::to_string(x);
  out += ") ";
}

namespace {

void print_implies_head(int l) {
  std::cout << "IMPLIES_WITH_INIT: From lit " << atoms[atom_of(l)] << "(" << l << ") obtaing the following lits:";
}

bool is_observable_literal(int j) { return atoms_observable.count(static_cast<int>(atom_of(j))) != 0; }

// The relation is kept per strongly connected component of the graph of
// literals with an edge c -> e and -c -> -e for every condition c and effect
// e of a conditional effect: every literal of a component is relevant to the
// same literals. Literal l is node 2(|l| - 1), plus 1 when negative.
unsigned closure_atoms = 0;
std::vector<uint32_t> component_of;     // by node
std::vector<LitSet> reach_forward;      // by component: rel of its literals
std::vector<LitSet> reach_backward;     // by component: literals relevant to them

inline size_t node_of(int l) { return l > 0 ? 2 * static_cast<size_t>(l - 1) : 2 * static_cast<size_t>(-l - 1) + 1; }
inline int literal_of(size_t v) { return (v & 1) ? -static_cast<int>(v / 2 + 1) : static_cast<int>(v / 2 + 1); }

struct Graph {
  std::vector<uint32_t> start;  // by node, into `to`; one past the last node at the end
  std::vector<uint32_t> to;
};

Graph make_graph(size_t nodes, std::vector<std::pair<uint32_t, uint32_t>>& edges) {
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  Graph g;
  g.start.assign(nodes + 1, 0);
  for (const auto& [u, v] : edges) ++g.start[u + 1];
  for (size_t v = 0; v < nodes; ++v) g.start[v + 1] += g.start[v];
  g.to.reserve(edges.size());
  for (const auto& [u, v] : edges) g.to.push_back(v);
  return g;
}

// Tarjan's algorithm without recursion; components are numbered in the
// order they complete, so every edge leads to a component numbered no
// higher than its source's.
uint32_t find_components(const Graph& g, std::vector<uint32_t>& component) {
  const size_t n = g.start.size() - 1;
  const uint32_t none = UINT32_MAX;
  std::vector<uint32_t> index(n, none), low(n, 0);
  std::vector<char> on_stack(n, 0);
  std::vector<uint32_t> stack;
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // node, next edge
  component.assign(n, none);
  uint32_t counter = 0, components = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (index[root] != none) continue;
    calls.emplace_back(root, g.start[root]);
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = 1;
    while (!calls.empty()) {
      auto& [v, next] = calls.back();
      if (next < g.start[v + 1]) {
        const uint32_t w = g.to[next++];
        if (index[w] == none) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          on_stack[w] = 1;
          calls.emplace_back(w, g.start[w]);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const uint32_t done = v;
      calls.pop_back();
      if (low[done] == index[done]) {
        uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = 0;
          component[w] = components;
        } while (w != done);
        ++components;
      }
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
    }
  }
  return components;
}

// What the literals of each component reach over one edge or more, taking
// the components in `order` (every component after those it reaches).
void reach_sets(const Graph& g, const std::vector<std::vector<uint32_t>>& members,
                const std::vector<char>& cyclic, const std::vector<uint32_t>& order, std::vector<LitSet>& reach) {
  const uint32_t none = UINT32_MAX;
  std::vector<uint32_t> seen(members.size(), none);
  std::vector<int> lits;
  for (uint32_t s : order) {
    lits.clear();
    if (cyclic[s])
      for (uint32_t v : members[s]) lits.push_back(literal_of(v));
    for (uint32_t u : members[s])
      for (uint32_t e = g.start[u]; e < g.start[u + 1]; ++e) {
        const uint32_t v = g.to[e];
        const uint32_t t = component_of[v];
        if (t == s) continue;
        lits.push_back(literal_of(v));
        if (seen[t] == s) continue;
        seen[t] = s;
        reach[t].for_each([&](int x) {
          lits.push_back(x);
          return true;
        });
      }
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    reach[s].assign_sorted(std::vector<int>(lits));
  }
}

// The trace of one table: prefix "-" for the sets of negative literals.
template <class Lookup>
void print_relevant(const char* prefix, const char* title, Lookup lookup) {
  std::cout << "====== Relevant result: " << title << "\n";
  const int sign = prefix[0] == '-' ? -1 : 1;
  for (unsigned i = 1; i <= natoms; ++i) {
    std::cout << prefix << atoms[i] << ": ";
    for (int x : lookup(sign * static_cast<int>(i))) std::cout << (x < 0 ? "-" : "") << atoms[atom_of(x)] << " ";
    std::cout << "\n";
  }
  std::cout << "====== End of relevant result\n";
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

const LitSet& rel(int l) {
  const size_t a = atom_of(l);
  if (a == 0 || a > closure_atoms) return kNoLits;
  return reach_forward[component_of[node_of(l)]];
}
const LitSet& rev_rel(int l) {
  const size_t a = atom_of(l);
  if (a == 0 || a > closure_atoms) return kNoLits;
  return reach_backward[component_of[node_of(l)]];
}
const LitSet& rel_obs(int l) { return lookup(relevant_obs, relevant_n_obs, l, kNoLits); }

bool obs_relevant(int l, int x) { return rel_obs(l).count(x); }

void calc_relevant() {
  Phase phase("calc_relevant()");
  relevance_computed = true;
  closure_atoms = natoms;
  LitSet::set_universe(natoms);
  const size_t nodes = 2 * static_cast<size_t>(natoms);

  std::vector<char> self(nodes, 0);  // every literal is relevant to itself
  for (int a : all_atoms) {
    KOVRIN_CHECK(a >= 1 && static_cast<unsigned>(a) <= natoms);
    self[node_of(a)] = self[node_of(-a)] = 1;
  }
  std::vector<std::pair<uint32_t, uint32_t>> edges, back;
  for (size_t i = 1; i < actions.size(); ++i)
    for (const When& w : actions[i].conds)
      for (int c : w.prec)
        for (int e : w.eff) {
          KOVRIN_CHECK(atom_of(c) <= natoms && atom_of(e) <= natoms);
          for (int sign : {1, -1}) {
            const uint32_t u = static_cast<uint32_t>(node_of(sign * c)), v = static_cast<uint32_t>(node_of(sign * e));
            edges.emplace_back(u, v);
            back.emplace_back(v, u);
          }
        }
  std::cout << "starting iterations...\n";
  // The passes of set_relevant over atoms in order are Warshall's algorithm
  // (every literal a pivot once per pass) followed by closing under
  // negation, so the second pass already yields the transitive closure of
  // the edges and their negations, and a third finds nothing new: the pass
  // counter never reaches 20 and the closure can be computed directly.
  const Graph forward = make_graph(nodes, edges);
  const Graph backward = make_graph(nodes, back);
  const uint32_t count = find_components(forward, component_of);
  std::vector<std::vector<uint32_t>> members(count);
  for (uint32_t v = 0; v < nodes; ++v) members[component_of[v]].push_back(v);
  std::vector<char> cyclic(count, 0);
  for (uint32_t s = 0; s < count; ++s) cyclic[s] = members[s].size() > 1 || self[members[s][0]];
  for (uint32_t v = 0; v < nodes; ++v)
    for (uint32_t e = forward.start[v]; e < forward.start[v + 1]; ++e)
      if (forward.to[e] == v) cyclic[component_of[v]] = 1;
  std::vector<uint32_t> order(count);
  for (uint32_t s = 0; s < count; ++s) order[s] = s;
  reach_forward.assign(count, LitSet());
  reach_sets(forward, members, cyclic, order, reach_forward);
  std::reverse(order.begin(), order.end());
  reach_backward.assign(count, LitSet());
  reach_sets(backward, members, cyclic, order, reach_backward);

  if (options.trace.verbose > 9) {
    print_relevant("", "relevant", [](int l) { return rel(l).to_set(); });
    print_relevant("-", "relevant", [](int l) { return rel(l).to_set(); });
  }
}

namespace {

// The observable literals of each relevance set, in its order, found once
// per set (literals of one component share their set).
class ObservablesOfRel {
 public:
  // 1 + the component of c's relevance set, or 0 when c has none.
  size_t set_of(int c) const {
    const LitSet& r = rel(c);
    return &r == &kNoLits ? 0 : 1 + static_cast<size_t>(&r - reach_forward.data());
  }
  size_t sets() const { return reach_forward.size() + 1; }
  const std::vector<int>& of(int c) { return of_set(set_of(c)); }
  const std::vector<int>& of_set(size_t k) {
    if (k == 0) return none_;
    if (lists_.empty()) {
      lists_.resize(reach_forward.size());
      known_.assign(reach_forward.size(), 0);
    }
    std::vector<int>& list = lists_[k - 1];
    if (!known_[k - 1]) {
      known_[k - 1] = 1;
      reach_forward[k - 1].for_each([&](int j) {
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

bool is_relevant_star(int l, int l2) {
  if (!relevance_computed) return true;
  const size_t key = node_of(l);
  // Once built, the extended set holds rel(l) too: one lookup answers.
  if (key < star_cache.size() && star_cache[key]) return star_cache[key]->count(l2);
  if (rel(l).count(l2)) return true;
  if (key >= star_cache.size()) star_cache.resize(std::max(key + 1, 2 * static_cast<size_t>(natoms)));
  std::unique_ptr<LitSet>& star = star_cache[key];
  if (!star) {
    std::set<int> s;
    implies_with_init(l, s);
    LitSet reach;
    for (int x : s) reach.add_all(rel(x), [](int) {});
    star = std::make_unique<LitSet>(std::move(reach));
  }
  return star->count(l2);
}

bool relevant_to(int t, int x) {
  if (!relevance_computed) return true;
  return is_relevant_star(t, x) || obs_relevant(t, x);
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

void reset_relevance() {
  closure_atoms = 0;
  component_of.clear();
  reach_forward.clear();
  reach_backward.clear();
  relevant_obs.clear();
  relevant_n_obs.clear();
  relevance_computed = false;
  init_clauses.clear();
  init_clause_list = ClauseList();
  init_clauses_ready = false;
  init_clause_set_ready = false;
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
