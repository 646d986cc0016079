// The width check of the initial situation (option -cw).
#include <algorithm>
#include <iostream>

#include "driver/options.h"
#include "driver/timing.h"
#include "model/instance_db.h"
#include "tags/disjunctions.h"
#include "tags/relevance.h"

namespace t0c {

namespace {

bool complementary_pair(const clause& c) { return c.size() == 2 && *c.begin() == -*c.rbegin(); }

bool some_clause_within(const clauses& cs, const clause& c) {
  for (const clause& d : cs)
    if (d.size() <= c.size() && std::includes(c.begin(), c.end(), d.begin(), d.end())) return true;
  return false;
}

bool shares_literal(const std::set<int>& a, const clause& b) {
  for (int x : b)
    if (a.count(x)) return true;
  return false;
}

// The width of l: 0 without clauses, 1 when one of its clauses covers the
// others, 1000 otherwise.
int width_of(int l, const clauses& cs) {
  const bool debug = verbose > 14;
  if (debug) std::cout << "==> Considering literal " << l << "\n";
  std::vector<const clause*> mine;
  for (const clause& c : cs) {
    bool all = true, some_star = false;
    for (int x : c) {
      const bool star = is_relevant_star(x, l);
      some_star |= star;
      if (!star && !rel_obs(x).count(l)) {
        all = false;
        break;
      }
    }
    if (all && some_star) {
      mine.push_back(&c);
      if (debug) {
        std::cout << l << " accepted by ";
        pset(c);
      }
    }
  }
  if (mine.empty()) return 0;
  for (auto cand = mine.rbegin(); cand != mine.rend(); ++cand) {
    if (debug) {
      std::cout << "Trying with clause: ";
      pset(**cand);
    }
    bool covers = true;
    for (int x : **cand) {
      if (debug) std::cout << "\tTrying with literal " << x << "\n";
      std::set<int> s;
      implies_with_init(x, s);
      if (debug) {
        std::cout << "\tLits after unit-prop: ";
        pset(s);
      }
      for (const clause* other : mine)
        if (!shares_literal(s, *other)) {
          if (debug) {
            std::cout << "\t\tDoesn't hit: ";
            pset(*other);
          }
          covers = false;
          break;
        }
      if (!covers) break;
    }
    if (covers) {
      if (debug) {
        std::cout << "this clause accept all: ";
        pset(**cand);
      }
      return 1;
    }
  }
  std::cout << "Rejected lit " << l << " with width " << 1000 << "\n";
  return 1000;
}

}  // namespace

void calc_new_width() {
  registerEntry("calc_new_width()");
  clauses cs(disj.begin(), disj.end());
  for (int a : unknown) cs.insert(clause{a, -a});
  disj.assign(cs.begin(), cs.end());

  for (auto d1 = cs.begin(); d1 != cs.end(); ++d1) {
    if (verbose > 14) {
      std::cout << "Clause: ";
      pset(*d1);
    }
    if (complementary_pair(*d1)) continue;
    for (auto d2 = std::next(d1); d2 != cs.end(); ++d2) {
      if (complementary_pair(*d2)) continue;
      for (int l1 : *d1) {
        if (!d2->count(-l1)) continue;
        clause resolvent = *d1;
        resolvent.insert(d2->begin(), d2->end());
        resolvent.erase(l1);
        resolvent.erase(-l1);
        if (some_clause_within(cs, resolvent)) continue;
        std::cout << "ERROR: Initial situation not in Prime Implicate form. Offending:\n";
        pset(*d1);
        pset(*d2);
        exit_run(1);
      }
    }
  }

  precs_and_goals = goal_literals;
  precs_and_goals.insert(precs_literals.begin(), precs_literals.end());
  int max_width = 0;
  for (int l : precs_and_goals) max_width = std::max(max_width, width_of(l, cs));
  std::cout << "Max-width " << max_width << "\n";
  registerExit();
}

}  // namespace t0c
