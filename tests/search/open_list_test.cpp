// Order of the open lists: least key first, first in first out among equal
// keys, and the turns of the alternation with its boosts.
#include <gtest/gtest.h>

#include <vector>

#include "search/open_list.h"

namespace {

using namespace search;

std::vector<uint32_t> drain(BucketOpenList& l) {
  std::vector<uint32_t> actions;
  while (!l.empty()) actions.push_back(l.pop().action);
  return actions;
}

TEST(BucketOpenList, LeastKeyFirstThenInsertionOrder) {
  BucketOpenList l;
  const std::vector<uint32_t> a = {10, 11}, b = {20}, c = {30, 31}, d = {40};
  l.push(5, 0, a);
  l.push(3, 1, b);
  l.push(5, 2, c);
  l.push(-1, 3, d);
  EXPECT_EQ(l.size(), 6u);
  EXPECT_EQ(drain(l), (std::vector<uint32_t>{40, 20, 10, 11, 30, 31}));
  EXPECT_EQ(l.bytes(), 0u);
}

TEST(AlternatingOpenList, TakesTurnsAndBoostsThePreferredList) {
  AlternatingOpenList l;
  const std::vector<uint32_t> all = {1, 2, 3, 4}, pref = {7, 8, 9};
  l.all().push(5, 0, all);
  l.preferred().push(5, 0, pref);
  std::vector<uint32_t> order;
  // Turns: all, preferred, all (ties go to all). The boost then leaves the
  // preferred list at -1 turns against 2: it pops twice, and once empty
  // leaves the rest to the other list.
  for (int i = 0; i < 3; ++i) order.push_back(l.pop().action);
  l.boost(2);
  while (!l.empty()) order.push_back(l.pop().action);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 7, 2, 8, 9, 3, 4}));
}

}  // namespace
