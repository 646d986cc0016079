// Initial disjunctions from the prime implicates of the initial theory
// extended by one variable per tag.
#include <iostream>

#include "base/options.h"
#include "base/phase.h"
#include "logic/prime_impl.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "tags/disjunctions.h"
#include "tags/tag_computation.h"

namespace t0c {

// Gives each tag a literal as its index, adds clauses defining the new variables to the initial
// disjunctions, and appends to disjunctions the prime implicates built only from tag variables and
// atoms of one-literal tags.
void obtain_prime_implicates() {
  Phase phase("obtain_prime_implicates()");
  clauses theory(disj.begin(), disj.end());
  const int first_var = first_tag_var();
  int next_var = first_var;
  std::set<int> single_tag_atoms;
  for (const auto& [l, ts] : tags) {
    for (const std::set<int>& t : ts) {
      if (t.size() == 1) {
        const int x = *t.begin();
        single_tag_atoms.insert(x < 0 ? -x : x);
        // A one-literal tag is its own index, so it needs no variable or defining clauses.
        tag2index[t] = x;
        index2tag[x] = t;
        continue;
      }
      if (tag2index.count(t)) continue;
      const int v = next_var++;
      tag2index[t] = v;
      index2tag[v] = t;
      // Together these clauses make v equivalent to the conjunction of t: for t = {3, -5} and v =
      // 101 they are {101, -3, 5}, {-101, 3} and {-101, -5}.
      clause definition{v};
      for (int x : t) {
        definition.insert(-x);
        theory.insert(clause{-v, x});
      }
      theory.insert(definition);
    }
  }

  // Atoms in no one-literal tag come first, so the variables that the filter below keeps hold the
  // last positions.
  prime_impl::order_t order;
  int position = 1;
  for (unsigned a = 1; a <= natoms; ++a)
    if (!single_tag_atoms.count(static_cast<int>(a))) order.emplace_back(static_cast<int>(a), position++);
  for (int v = first_var; v < next_var; ++v) order.emplace_back(v, position++);
  for (int a : single_tag_atoms) order.emplace_back(a, position++);

  clauses implicates;
  const int saved = prime_impl::get(theory, order, implicates, first_var);

  auto kept_variable = [&](int lit) {
    const int v = lit < 0 ? -lit : lit;
    return v >= first_var || single_tag_atoms.count(v) != 0;
  };
  for (const clause& c : implicates) {
    bool kept = true;
    for (int lit : c)
      if (!kept_variable(lit)) {
        kept = false;
        break;
      }
    if (!kept) continue;
    if (c.size() == 2) {
      const int a = *c.begin(), b = *c.rbegin();
      // count goes first because operator[] would insert an empty tag for an unknown index.
      const bool single_tags = index2tag.count(a) && index2tag[a].size() == 1 && index2tag.count(b) &&
                               index2tag[b].size() == 1;
      // When x and -x are both tags, the implicate {-x, x} is a tautology, kept only if
      // unknown_relevant holds the atom.
      if (single_tags && a == -b && !unknown_relevant.count(a < 0 ? -a : a)) {
        if (options.trace.verbose > 14) std::cout << "Deleting prime implicate: " << a << " or " << b << "\n";
        continue;
      }
    }
    disjunctions.push_back(c);
  }

  if (options.trace.verbose > 4) {
    std::cout << "Init theory + tags with " << theory.size() << " clauses\n"
              << "\tincluding " << next_var - first_var << " tag variables \n"
              << "Prime implicates with " << implicates.size() << " clauses\n"
              << "Saved " << saved << " because skip filtering\n"
              << "Relevant prime implicates with " << disjunctions.size() << " clauses\n";
  }
}

}  // namespace t0c
