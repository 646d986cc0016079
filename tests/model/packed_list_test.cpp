// The per-atom index lists keep their numbers sorted and distinct.
#include "model/packed_list.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Checks that the list behaves like a sorted set: duplicates are dropped, iteration is ascending,
// and copies stay independent of later inserts. One test uses fixed values, the other compares
// random inserts with std::set.
TEST(PackedList, SortedDistinctAndCopiedWhole) {
  PackedList<int> l;
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(l.begin(), l.end());
  for (int x : {5, 1, 9, 5, -3, 7, 1}) l.insert(x);
  EXPECT_EQ(std::vector<int>(l.begin(), l.end()), (std::vector<int>{-3, 1, 5, 7, 9}));
  EXPECT_EQ(l.count(7), 1u);
  EXPECT_EQ(l.count(2), 0u);
  PackedList<int> copy = l;
  l.insert(100);
  EXPECT_EQ(copy.size(), 5u);
  EXPECT_EQ(l.size(), 6u);
  PackedList<int> moved = std::move(l);
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(moved.size(), 6u);
  copy = moved;
  EXPECT_EQ(copy, moved);
}

TEST(PackedList, AgreesWithStdSet) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(3);
  for (int round = 0; round < 100; ++round) {
    PackedList<unsigned> l;
    std::set<unsigned> ref;
    for (int step = 0; step < 200; ++step) {
      // Mostly ascending, as indexes are filled, with some out of order.
      const unsigned x = rng() % 4 == 0 ? rng() % 300 : static_cast<unsigned>(step + rng() % 3);
      // Neighbouring steps overlap, so duplicates are common: step 4 plus 2 and step 6 plus 0 both
      // insert 6, and the second insert must return false.
      EXPECT_EQ(l.insert(x), ref.insert(x).second);
    }
    ASSERT_EQ(std::vector<unsigned>(l.begin(), l.end()), std::vector<unsigned>(ref.begin(), ref.end()));
  }
}

}  // namespace
