// Flat clause lists keep the order and the unit resolution of clause sets.
#include <gtest/gtest.h>

#include <random>

#include "logic/clause_list.h"
#include "logic/clauses.h"

namespace {

// A std::set sorts and drops repeats, so comparing through it says nothing about order or
// duplicates; in_order and sorted_unique cover those.
clauses as_set(const ClauseList& l) { return clauses(l.begin(), l.end()); }

std::vector<std::set<int>> in_order(const ClauseList& l) {
  std::vector<std::set<int>> out;
  for (const ClauseView c : l) out.push_back(c.to_set());
  return out;
}

TEST(ClauseList, AddSortsAndNormalizeGivesSetOrder) {
  // {3, -1} and {-1, 3} become the same clause, but both stay until normalize(), hence six entries
  // before it and five after.
  ClauseList l = {{3, -1}, {2}, {-1, 3}, {}, {2, 2, -5}, {-5, 2, 7}};
  EXPECT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].to_set(), (std::set<int>{-1, 3}));
  EXPECT_EQ(l[4].size(), 2u);  // repeated literal dropped
  EXPECT_FALSE(l.sorted_unique());
  l.normalize();
  // std::set order: lexicographic, a prefix before its extensions.
  const std::vector<std::set<int>> expected = {{}, {-5, 2}, {-5, 2, 7}, {-1, 3}, {2}};
  EXPECT_EQ(in_order(l), expected);
  EXPECT_TRUE(l.sorted_unique());
  EXPECT_EQ(l[1].count(2), 1u);
  EXPECT_EQ(l[1].count(3), 0u);
}

TEST(ClauseList, MergeOfSortedRunsDropsRepetitions) {
  // Each run is sorted by itself. {-4, -2} stands in the first and the third, so six clauses merge
  // into five.
  std::vector<ClauseList> runs = {{{-4, -3}, {-4, -2}, {1, 2}}, {}, {{-4, -2}, {-3, 5}}, {{1}}};
  const ClauseList merged = merge_clause_lists(runs);
  const std::vector<std::set<int>> expected = {{-4, -3}, {-4, -2}, {-3, 5}, {1}, {1, 2}};
  EXPECT_EQ(in_order(merged), expected);
  // The merge empties its inputs, so a caller cannot read the runs afterwards.
  for (const ClauseList& r : runs) EXPECT_TRUE(r.empty());
}

TEST(ClauseList, MergeOfRunsApartJoinsThem) {
  // These runs do not overlap, but {2, 3} is listed first and sorts last, so joining them as
  // listed would break the order.
  std::vector<ClauseList> runs = {{{2, 3}}, {{-4, -3}, {-4, -2}}, {}, {{-1}, {1}}};
  const ClauseList merged = merge_clause_lists(runs);
  const std::vector<std::set<int>> expected = {{-4, -3}, {-4, -2}, {-1}, {1}, {2, 3}};
  EXPECT_EQ(in_order(merged), expected);
}

// Random clause sets, some contradictory: the flat unit resolution keeps what
// the set version keeps, also when it stops in the middle of a pass.
TEST(ClauseList, UnitResolutionAgreesWithClauseSets) {
  // The fixed seed gives the same clause sets in every run, which keeps the contradiction count
  // checked at the end stable.
  std::mt19937 rng(7);
  int contradictions = 0;
  for (int round = 0; round < 400; ++round) {
    const int atoms = 2 + static_cast<int>(rng() % 6);
    clauses cs;
    const int n = 1 + static_cast<int>(rng() % 10);
    for (int i = 0; i < n; ++i) {
      clause c;
      const int len = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < len; ++k) {
        const int a = 1 + static_cast<int>(rng() % atoms);
        c.insert(rng() % 2 ? a : -a);
      }
      cs.insert(c);
    }
    std::set<int> unit;
    if (rng() % 2) unit.insert(rng() % 2 ? 1 : -1);

    // Each version works on its own copy, so cs stays whole for building the flat list after the
    // set version has run.
    clauses set_copy = cs, set_res;
    std::set<int> set_unit = unit;
    const bool set_ok = unit_res_consume(set_copy, set_res, set_unit);
    ClauseList flat(cs.begin(), cs.end()), flat_res;
    std::set<int> flat_unit = unit;
    const bool flat_ok = unit_res_consume(flat, flat_res, flat_unit);

    ASSERT_EQ(flat_ok, set_ok) << "round " << round;
    ASSERT_EQ(as_set(flat_res), set_res) << "round " << round;
    // as_set would hide a repeated clause, so the flat result is checked separately.
    ASSERT_TRUE(flat_res.sorted_unique()) << "round " << round;
    ASSERT_EQ(flat_unit, set_unit) << "round " << round;
    contradictions += !set_ok;
  }
  EXPECT_GT(contradictions, 20);  // the mid-pass stop is exercised
}

}  // namespace
