// Unit propagation by occurrence lists agrees with unit resolution on
// satisfiable closures and reports the contradictions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "logic/clauses.h"
#include "logic/unit_propagation.h"

namespace {

TEST(UnitPropagation, SmallCases) {
  const clauses cs = {{1, 2}, {-2, 3}, {-1, -3}, {4}};
  UnitPropagator up(cs);
  std::set<int> s = {-1};
  ASSERT_TRUE(up.close(s));
  EXPECT_EQ(s, (std::set<int>{-1, 2, 3, 4}));
  s = {1};
  ASSERT_TRUE(up.close(s));
  EXPECT_EQ(s, (std::set<int>{-3, -2, 1, 4}));
  s = {1, 3};  // {-1, -3} loses both literals
  EXPECT_FALSE(up.close(s));
  s = {7};  // an atom of no clause
  ASSERT_TRUE(up.close(s));
  EXPECT_EQ(s, (std::set<int>{4, 7}));
}

TEST(UnitPropagation, AgreesWithUnitResolution) {
  std::mt19937 gen(11);
  for (int round = 0; round < 300; ++round) {
    const int n = 3 + static_cast<int>(gen() % 12);
    clauses cs;
    const unsigned m = gen() % 20;
    for (unsigned i = 0; i < m; ++i) {
      clause c;
      const unsigned size = 1 + gen() % 3;
      while (c.size() < size) c.insert((1 + static_cast<int>(gen() % n)) * (gen() % 2 ? 1 : -1));
      bool tautology = false;
      for (int l : c) tautology |= c.count(-l) > 0;
      if (!tautology) cs.insert(c);
    }
    UnitPropagator up(cs);
    // A base of one random literal (and an atom of no clause), extended by
    // every literal: the same as closing the base with the literal.
    const std::set<int> base = {(1 + static_cast<int>(gen() % n)) * (gen() % 2 ? 1 : -1), n + 5};
    UnitPropagator from_base(cs);
    std::set<int> base_closed = base;
    const bool base_ok = up.close(base_closed);
    ASSERT_EQ(from_base.set_base(base), base_ok);
    if (base_ok) {
      ASSERT_EQ(std::set<int>(from_base.base_closure().begin(), from_base.base_closure().end()), base_closed);
      for (int l = -n; l <= n; ++l) {
        if (l == 0) continue;
        std::set<int> whole = base;
        whole.insert(l);
        const bool ok = up.close(whole);
        std::vector<int> extra;
        ASSERT_EQ(from_base.extend(l, extra), ok) << "round " << round << " literal " << l;
        if (!ok) continue;
        std::set<int> joined = base_closed;
        joined.insert(extra.begin(), extra.end());
        ASSERT_EQ(joined, whole);
        ASSERT_TRUE(std::is_sorted(extra.begin(), extra.end()));
      }
    }
    for (int l = -n; l <= n; ++l) {
      if (l == 0) continue;
      std::set<int> fast = {l}, slow = {l};
      clauses rest;
      const bool ok_slow = unit_res(cs, rest, slow);
      const bool ok_fast = up.close(fast);
      ASSERT_EQ(ok_fast, ok_slow) << "round " << round << " literal " << l;
      if (ok_fast) {
        ASSERT_EQ(fast, slow) << "round " << round << " literal " << l;
      }
    }
  }
}

}  // namespace
