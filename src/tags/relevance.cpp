// The relevance relation of the tag translation: which literals are
// relevant to which, as the reachability of a graph of literals whose edges
// come from the conditional effects. Built once per run (components found in
// linear time, one literal set per component); rel(l) is then a lookup, and
// is_relevant_star(l, x) extends rel(l) by the closure of l under the initial
// clauses (initial_closures.cpp), once per literal.
#include "tags/relevance.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "model/observable_atoms.h"
#include "logic/clauses.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "tags/relevance_detail.h"

namespace t0c {

const LitSet kNoLits;

RelevanceTables relevance_tables;

namespace {

// The relation and its cache, for one run: reset_relevance() and
// reset_relevance_state() put a fresh one in place.
struct RelevanceState {
  // For a literal l: the union of rel(x) over the closure of l, built the
  // first time l is asked about a literal outside rel(l).
  std::vector<std::unique_ptr<LitSet>> star_cache;  // by literal node
  // The relation is kept per strongly connected component of the graph of
  // literals with an edge c -> e and -c -> -e for every condition c and
  // effect e of a conditional effect: every literal of a component is
  // relevant to the same literals. Literal l is node 2(|l| - 1), plus 1 when
  // negative.
  unsigned closure_atoms = 0;
  std::vector<uint32_t> component_of;  // by node
  std::vector<LitSet> reach_forward;   // by component: rel of its literals
  std::vector<LitSet> reach_backward;  // by component: literals relevant to them
};
RelevanceState state;
auto& star_cache = state.star_cache;
auto& closure_atoms = state.closure_atoms;
auto& component_of = state.component_of;
auto& reach_forward = state.reach_forward;
auto& reach_backward = state.reach_backward;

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

}  // namespace

const LitSet& rel(int l) {
  const size_t a = atom_of(l);
  if (a == 0 || a > closure_atoms) return kNoLits;
  return reach_forward[component_of[node_of(l)]];
}
const std::vector<LitSet>& relevance_components() { return reach_forward; }

const LitSet& rev_rel(int l) {
  const size_t a = atom_of(l);
  if (a == 0 || a > closure_atoms) return kNoLits;
  return reach_backward[component_of[node_of(l)]];
}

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

void reset_relevance() {
  state = RelevanceState{};
  reset_initial_closures();
  relevance_tables = RelevanceTables{};
}

}  // namespace t0c

void reset_relevance_state() { t0c::reset_relevance(); }
