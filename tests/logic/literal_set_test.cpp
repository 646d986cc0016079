// The array-backed literal set behaves as an ordered set of ints.
#include "logic/literal_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Both overloads copy in iteration order, so comparing the vectors checks order as well as
// membership.
std::vector<int> items(const LiteralSet& s) { return {s.begin(), s.end()}; }
std::vector<int> items(const std::set<int>& s) { return {s.begin(), s.end()}; }

TEST(LiteralSet, KeepsOrderAndDropsRepetitions) {
  LiteralSet s = {5, -3, 5, 0, -7};
  EXPECT_EQ(items(s), (std::vector<int>{-7, -3, 0, 5}));
  // As with std::set, the second part of the result tells whether the literal was new; -3 is
  // already there.
  EXPECT_FALSE(s.insert(-3).second);
  auto [at, fresh] = s.insert(2);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(*at, 2);
  EXPECT_EQ(s.erase(0), 1u);
  EXPECT_EQ(s.erase(0), 0u);
  EXPECT_EQ(items(s), (std::vector<int>{-7, -3, 2, 5}));
  // Erasing from the first non-negative literal on, as when deletions are kept.
  s.erase(s.begin(), s.lower_bound(0));
  EXPECT_EQ(items(s), (std::vector<int>{2, 5}));
  EXPECT_EQ(*s.rbegin(), 5);
}

TEST(LiteralSet, EraseIfKeepsTheRestInOrder) {
  // The loop below fills the sets with 1, 3, 7 and 41 literals; n = 0 still inserts 0, which is
  // then dropped, leaving an empty set.
  for (int n : {0, 3, 9, 60}) {
    SCOPED_TRACE(n);
    LiteralSet s;
    std::set<int> ref;
    for (int i = -n; i <= n; i += 3) {
      s.insert(i);
      ref.insert(i);
    }
    // The remainder of a negative odd number is -1 in C++, so the test is against 0 rather than 1.
    // For n = 9 only -6 and 6 remain.
    auto drop = [](int l) { return l % 2 != 0 || l == 0; };
    EXPECT_EQ(s.erase_if(drop), std::erase_if(ref, drop));
    EXPECT_EQ(items(s), items(ref));
  }
}

TEST(LiteralSet, ComparesAsOrderedSets) {
  // Lexicographic, a prefix before its extensions, as std::set compares.
  const std::vector<std::set<int>> sets = {{}, {-2}, {-2, 1}, {-2, 1, 4}, {-1}, {1, 2}, {3}};
  // Every ordered pair is compared, a set with itself included, so both directions of < and the
  // equal case are covered.
  for (const auto& a : sets)
    for (const auto& b : sets) {
      EXPECT_EQ(LiteralSet(a) < LiteralSet(b), a < b);
      EXPECT_EQ(LiteralSet(a) == LiteralSet(b), a == b);
    }
}

TEST(LiteralSet, CopiesAndMovesAcrossTheInlineLimit) {
  for (int n : {0, 3, 4, 5, 40}) {
    SCOPED_TRACE(n);
    LiteralSet s;
    // Counting down puts each new literal before all the earlier ones: n = 5 inserts -35 first and
    // -47 last.
    for (int i = n; i > 0; --i) s.insert(i * 3 - 50);
    LiteralSet copy = s;
    LiteralSet moved = std::move(s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(copy, moved);
    EXPECT_EQ(copy.size(), static_cast<size_t>(n));
    s = copy;  // a moved-from set is usable again
    // The largest literal so far is at most 40 * 3 - 50 = 70, so 1000 goes to the end, where the
    // check after the swap looks for it.
    s.insert(1000);
    EXPECT_EQ(s.size(), copy.size() + 1);
    copy.swap(s);
    EXPECT_EQ(*copy.rbegin(), 1000);
  }
}

// Random operations against std::set<int>, with small and large sets and
// range insertions both sorted and unsorted.
TEST(LiteralSet, AgreesWithStdSet) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    LiteralSet s;
    std::set<int> ref;
    // The narrow span has just 13 possible literals, so repeated inserts and successful erases are
    // frequent; the wide one lets the sets grow.
    const int span = round % 3 == 0 ? 6 : 60;
    std::uniform_int_distribution<int> lit(-span, span);
    for (int step = 0; step < 80; ++step) {
      const int l = lit(rng);
      switch (rng() % 6) {
        case 0:
        case 1:
          EXPECT_EQ(s.insert(l).second, ref.insert(l).second);
          break;
        case 2:
          EXPECT_EQ(s.erase(l), ref.erase(l));
          break;
        case 3: {
          // The range holds 0 to 19 literals and may be empty or contain repeats.
          std::vector<int> more(rng() % 20);
          for (int& x : more) x = lit(rng);
          if (rng() % 2) std::sort(more.begin(), more.end());
          s.insert(more.begin(), more.end());
          ref.insert(more.begin(), more.end());
          break;
        }
        case 4: {
          const std::set<int> other = {l, l + 1, l + 7};
          // This feeds the set from another LiteralSet's iterators. Literals such as l + 7 may lie
          // outside the span.
          LiteralSet o(other);
          s.insert(o.begin(), o.end());
          ref.insert(other.begin(), other.end());
          break;
        }
        default:
          EXPECT_EQ(s.count(l), ref.count(l));
          EXPECT_EQ(s.lower_bound(l) == s.end(), ref.lower_bound(l) == ref.end());
          // The array iterators can be subtracted directly, while std::set needs std::distance to
          // give the same position.
          EXPECT_EQ(s.upper_bound(l) - s.begin(), std::distance(ref.begin(), ref.upper_bound(l)));
      }
      // Comparing the full contents after each step stops the test at the first operation that
      // differs.
      ASSERT_EQ(items(s), items(ref));
    }
  }
}

}  // namespace
