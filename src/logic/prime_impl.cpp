/*
 * Saturates a clause set by resolution, one variable at a time. Each ordered variable has a bucket
 * of clauses that mention it, and get walks the buckets by ascending index, resolving pairs and
 * filing each new resolvent under its smallest index. Alongside, pi keeps the clauses not subsumed
 * by another resolvent, while filter thins a bucket before its pairs are formed.
 */
#include "logic/prime_impl.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "base/errors.h"

namespace prime_impl {

LogicState logic_state;

namespace {

bool subset(const clause& small, const clause& big) {
  return small.size() <= big.size() && std::includes(big.begin(), big.end(), small.begin(), small.end());
}

bool tautology(const clause& c) {
  for (auto it = c.begin(); it != c.end() && *it < 0; ++it)
    if (c.count(-*it)) return true;
  return false;
}

}  // namespace

// Erases from the bucket only, so a dropped clause still stays in pi. The test is on the signed
// literal: with threshold 10 and variable 12 processed, -12 drops the clause but 12 does not.
void filter(clauses& cs, const std::set<int>& processed, int var, int desired_vars_init) {
  int removed = 0;
  for (auto it = cs.begin(); it != cs.end();) {
    bool drop = false;
    for (int l : *it) {
      int v = std::abs(l);
      if (v != var && processed.count(v) && l < desired_vars_init) {
        drop = true;
        break;
      }
    }
    if (drop) {
      it = cs.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  saved += removed;
}

int get(const clauses& cs, order_t& order, clauses& pi, int desired_vars_init) {
  std::sort(order.begin(), order.end(), Comp());
  std::map<int, int> idx2var, var2idx;
  for (const auto& [v, i] : order) {
    idx2var[i] = v;
    var2idx[v] = i;
  }

  pi = cs;

  std::map<int, clauses> buckets;
  for (const auto& [v, i] : order) {
    KOVRIN_CHECK(v > 0);
    clauses& b = buckets[i];
    for (const clause& c : cs)
      if (c.count(v) || c.count(-v)) b.insert(c);
  }

  std::set<int> processed;
  std::vector<clauses::iterator> collected;
  for (auto bit = buckets.begin(); bit != buckets.end(); ++bit) {
    auto vit = idx2var.find(bit->first);
    if (vit == idx2var.end()) continue;  // resolvents over unordered variables only
    int v = vit->second;
    clauses& bucket = bit->second;
    if (bucket.size() < 2) continue;
    if (desired_vars_init >= 0) filter(bucket, processed, v, desired_vars_init);

    for (auto c1 = bucket.begin(); c1 != bucket.end(); ++c1) {
      for (auto c2 = std::next(c1); c2 != bucket.end(); ++c2) {
        bool p1 = c1->count(v), p2 = c2->count(v);
        bool n1 = c1->count(-v), n2 = c2->count(-v);
        // A pair that shares the sign of v has nothing to cancel on it.
        if ((p1 && p2) || (n1 && n2)) continue;

        clause c = *c1;
        c.insert(c2->begin(), c2->end());
        c.erase(v);
        c.erase(-v);
        if (tautology(c)) continue;
        // Reached when {v} meets {-v}.
        if (c.empty()) {
          std::cout.flush();
          std::cerr << "kovrin: prime implicates: the initial theory is unsatisfiable" << std::endl;
          end_run(ExitStatus::usage);
        }

        bool subsumed = false;
        collected.clear();
        for (auto d = pi.begin(); d != pi.end(); ++d) {
          if (subset(*d, c)) {
            subsumed = true;
            break;
          }
          if (subset(c, *d)) collected.push_back(d);
        }
        if (subsumed) continue;
        // Erased only after the scan has found no subsumer; erasing from a std::set leaves the
        // other collected iterators valid.
        for (auto d : collected) pi.erase(d);
        pi.insert(c);

        // A variable outside the order counts as index 0. Inserting into the map or the current
        // bucket keeps the running iterators valid, and a clause filed under an index already
        // passed is not resolved again in this call.
        int smallest = 0;
        bool first = true;
        for (int l : c) {
          auto it = var2idx.find(std::abs(l));
          int idx = it == var2idx.end() ? 0 : it->second;
          if (first || idx < smallest) smallest = idx;
          first = false;
        }
        buckets[smallest].insert(std::move(c));
      }
    }
    processed.insert(v);
  }
  return saved;
}

}  // namespace prime_impl

void reset_logic_state() { prime_impl::logic_state = prime_impl::LogicState{}; }
