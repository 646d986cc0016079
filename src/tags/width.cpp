// The width check of the initial situation (option -cw).
#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "model/instance_db.h"
#include "tags/disjunctions.h"
#include "tags/relevance.h"

namespace t0c {

namespace {

// Literals in a clause are held in ascending order, so a two-literal clause is a pair exactly when
// its first is minus its last, as in {-3, 3}.
bool complementary_pair(const clause& c) { return c.size() == 2 && *c.begin() == -*c.rbegin(); }

bool shares_literal(const std::set<int>& a, const clause& b) {
  for (int x : b)
    if (a.count(x)) return true;
  return false;
}

// The width of l: 0 without clauses, 1 when one of its clauses covers the
// others, 1000 otherwise.
int width_of(int l, const std::vector<const clause*>& cs) {
  const bool debug = options.trace.verbose > 14;
  if (debug) std::cout << "==> Considering literal " << l << "\n";
  std::vector<const clause*> mine;
  for (const clause* cp : cs) {
    const clause& c = *cp;
    bool all = true, some_star = false;
    for (int x : c) {
      const bool star = is_relevant_star(x, l);
      some_star |= star;
      if (!star && !obs_relevant(x, l)) {
        all = false;
        break;
      }
    }
    // A clause concerns l only if each of its literals bears on l in one of the two ways and at
    // least one does so through is_relevant_star. One literal that bears on l in neither way drops
    // the whole clause.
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
      // Assuming x must yield a literal in every clause of mine, and this must hold for each x of
      // the candidate. With mine = {1,2} and {3,4}, the candidate {1,2} covers only if the set
      // from 1 and the set from 2 each contain 3 or 4.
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

// Adds the pair clauses to disj, checks that the clauses are closed under resolution, then takes
// the largest width_of over goals and preconditions. The changes to disj and precs_and_goals
// outlast the call.
void calc_new_width() {
  Phase phase("calc_new_width()");
  clauses cs(disj.begin(), disj.end());
  for (int a : unknown) cs.insert(clause{a, -a});
  disj.assign(cs.begin(), cs.end());

  // Clauses by position, the positions holding each literal, and the
  // clauses by their smallest literal (any clause inside a resolvent has its
  // smallest literal in it).
  const std::vector<const clause*> by_position = [&] {
    // These pointers lead into cs, which must therefore stay unchanged until the widths are
    // computed.
    std::vector<const clause*> v;
    for (const clause& d : cs) v.push_back(&d);
    return v;
  }();
  std::map<int, std::vector<size_t>> holding, by_first;
  for (size_t i = 0; i < by_position.size(); ++i) {
    // Positions are appended in ascending order, which the upper_bound search below relies on.
    for (int x : *by_position[i]) holding[x].push_back(i);
    if (!by_position[i]->empty()) by_first[*by_position[i]->begin()].push_back(i);
  }
  auto some_clause_within = [&](const clause& r) {
    for (int x : r) {
      auto it = by_first.find(x);
      if (it == by_first.end()) continue;
      for (size_t j : it->second) {
        const clause& d = *by_position[j];
        if (d.size() <= r.size() && std::includes(r.begin(), r.end(), d.begin(), d.end())) return true;
      }
    }
    return false;
  };
  // Atoms a with the clause {a, -a}: it lies within every resolvent that
  // holds both a and -a.
  std::set<int> pair_atoms;
  for (const clause* d : by_position)
    if (complementary_pair(*d)) pair_atoms.insert(*d->rbegin());
  auto covered_tautology = [&](const clause& d1, const clause& d2, int l1) {
    const clause& small = d1.size() <= d2.size() ? d1 : d2;
    const clause& big = d1.size() <= d2.size() ? d2 : d1;
    // Both y and -y survive into the resolvent because neither is the pivot. For {1,2} and {-1,-2}
    // on pivot 1 it is {-2,2}, already covered if 2 is in pair_atoms, so it need not be built.
    for (int y : small)
      if (y != l1 && y != -l1 && big.count(-y) && pair_atoms.count(y < 0 ? -y : y)) return true;
    return false;
  };
  std::vector<size_t> partners;
  for (size_t i = 0; i < by_position.size(); ++i) {
    const clause& d1 = *by_position[i];
    if (options.trace.verbose > 14) {
      std::cout << "Clause: ";
      pset(d1);
    }
    // Pairs must be skipped because the step below erases both signs of the pivot. {-1,1} with
    // {-1,2} would come out as {2}, although resolution only gives back {-1,2}.
    if (complementary_pair(d1)) continue;
    // The later clauses that resolve with d1, in order.
    partners.clear();
    for (int l1 : d1) {
      auto it = holding.find(-l1);
      if (it == holding.end()) continue;
      // Starting after i handles each pair of clauses once.
      for (auto j = std::upper_bound(it->second.begin(), it->second.end(), i); j != it->second.end(); ++j)
        partners.push_back(*j);
    }
    // A clause that opposes d1 in several literals was collected once for each of them.
    std::sort(partners.begin(), partners.end());
    partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
    for (size_t j : partners) {
      const clause& d2 = *by_position[j];
      if (complementary_pair(d2)) continue;
      for (int l1 : d1) {
        if (!d2.count(-l1)) continue;
        if (covered_tautology(d1, d2, l1)) continue;
        clause resolvent = d1;
        resolvent.insert(d2.begin(), d2.end());
        resolvent.erase(l1);
        resolvent.erase(-l1);
        // A resolvent is acceptable if it equals a known clause or contains one; otherwise the
        // clauses lack a consequence of their own.
        if (some_clause_within(resolvent)) continue;
        std::cout << "ERROR: Initial situation not in Prime Implicate form. Offending:\n";
        pset(d1);
        pset(d2);
        end_run(ExitStatus::usage);
      }
    }
  }

  precs_and_goals = goal_literals;
  precs_and_goals.insert(precs_literals.begin(), precs_literals.end());
  // Stays 0 without goals and preconditions; a single rejected literal raises it to 1000.
  int max_width = 0;
  for (int l : precs_and_goals) max_width = std::max(max_width, width_of(l, by_position));
  std::cout << "Max-width " << max_width << "\n";
}

}  // namespace t0c
