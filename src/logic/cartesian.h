// Cartesian product of a set of sets, collapsing equal combinations.
#pragma once
#include <set>

// Builds all unions that take one element from each member, folding in one member per step:
// {{1,2},{1,3}} gives {1}, {1,2}, {1,3} and {2,3}.
template <typename T>
struct cart_prod {
  std::set<std::set<T>> operator()(const std::set<std::set<T>>& acc, const std::set<T>& member) const {
    std::set<std::set<T>> out;
    // An empty accumulator counts as the start of the fold and yields singletons.
    if (acc.empty()) {
      for (const T& x : member) out.insert(std::set<T>{x});
      return out;
    }
    for (const T& x : member)
      for (const std::set<T>& r : acc) {
        std::set<T> u = r;
        u.insert(x);
        out.insert(std::move(u));
      }
    return out;
  }
};

template <typename T>
std::set<std::set<T>> cartesian(const std::set<std::set<T>>& members) {
  std::set<std::set<T>> product;
  cart_prod<T> step;
  for (const std::set<T>& m : members) product = step(product, m);
  return product;
}
