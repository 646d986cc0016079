// Unit resolution, cartesian products and the literal-set trace printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/cartesian.h"
#include "logic/clause_list.h"
#include "logic/clauses.h"

namespace {

// One row serves both tests below: the clauses and units going in, then the expected return value,
// the clauses left over and the units at the end.
struct UnitResCase {
  const char* what;
  clauses cs;
  std::set<int> unit_in;
  bool result;
  clauses res;
  std::set<int> unit_out;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
// whole contents.
void PrintTo(const UnitResCase& c, std::ostream* os) { *os << c.what; }

class UnitRes : public ::testing::TestWithParam<UnitResCase> {};

TEST_P(UnitRes, Propagates) {
  const UnitResCase& c = GetParam();
  clauses res = {{99, 100}};  // cleared by the call
  // The unit set is both input and output: literals derived during the call are added to it, so
  // the constant row has to be copied first.
  std::set<int> unit = c.unit_in;
  EXPECT_EQ(unit_res(c.cs, res, unit), c.result) << c.what;
  EXPECT_EQ(res, c.res) << c.what;
  EXPECT_EQ(unit, c.unit_out) << c.what;
}

// The flat clause list gives the same clauses, units and result.
TEST_P(UnitRes, FlatListAgrees) {
  const UnitResCase& c = GetParam();
  ClauseList cs(c.cs.begin(), c.cs.end()), res = {{99, 100}};
  std::set<int> unit = c.unit_in;
  EXPECT_EQ(unit_res_consume(cs, res, unit), c.result) << c.what;
  EXPECT_EQ(clauses(res.begin(), res.end()), c.res) << c.what;
  // The conversion to a set above would hide a clause kept twice; equal sizes rule that out.
  EXPECT_EQ(res.size(), c.res.size()) << c.what;
  EXPECT_EQ(unit, c.unit_out) << c.what;
}

// The four failing rows expect no clauses left over, while the units gathered up to the stop
// remain in the unit set. In the chain row, set order puts {-3, 4} first and {1} last, so a single
// walk would find only 1; reaching 4 takes repeated passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitRes,
    ::testing::Values(
        UnitResCase{"binary clause and a unit", {{1, 2}, {-1}}, {}, true, {}, {-1, 2}},
        UnitResCase{"complementary units fail the final check", {{1}, {-1}}, {}, false, {}, {-1, 1}},
        UnitResCase{"clause emptied by entry units", {{1, 2}}, {-1, -2}, false, {}, {-2, -1}},
        UnitResCase{"clause shortened", {{1, 2, 3}}, {-1}, true, {{2, 3}}, {-1}},
        UnitResCase{"empty clause carried", {{}, {1, 2}}, {}, true, {{}, {1, 2}}, {}},
        UnitResCase{"satisfied clause dropped", {{1, 2, 3}}, {2}, true, {}, {2}},
        UnitResCase{"chain of derived units", {{-1, 2}, {-2, 3}, {-3, 4}, {1}}, {}, true, {}, {1, 2, 3, 4}},
        // -5 and -2 reduce the copy to {3}, then 3 drops it; it still
        // yields the unit 3 (already known).
        UnitResCase{"dropped clause reduced to one literal", {{2, 3, 5}, {-5}}, {-2, 3}, true, {}, {-5, -2, 3}},
        UnitResCase{"units derived in a pass seen later in it",
                    {{-9, 1}, {-1, 5, 6}, {9}},
                    {},
                    true,
                    {{5, 6}},
                    {1, 9}},
        // {-2, 1} yields -2 first; {1, 2} then empties within the same pass.
        UnitResCase{"derived contradiction", {{1, 2}, {1, -2}, {-1}}, {}, false, {}, {-2, -1}},
        UnitResCase{"unit derived earlier satisfies a later clause", {{1, 2}, {1, 3}, {-2}}, {}, true, {}, {-2, 1}},
        UnitResCase{"no clauses", {}, {3}, true, {}, {3}},
        // -1 removes 1 from the copy, then the unit 1 still satisfies the
        // clause as written, so nothing of it is kept.
        UnitResCase{"clause satisfied by a unit its copy lost", {{1, 2, 3}, {1}, {-1}}, {}, false, {}, {-1, 1}}));

TEST(ComplementaryPair, FoundAcrossTheSigns) {
  // Zero is its own negation but must not count as a pair, which the second row checks. The
  // one-sign rows have no literal on the other side to match.
  const struct {
    std::set<int> lits;
    bool expected;
  } cases[] = {
      {{}, false},
      {{-3, -1, 0, 2, 4}, false},
      {{-7, -2, 1, 5, 7}, true},   // the largest pair
      {{-9, -4, -1, 1, 8}, true},  // the smallest pair
      {{-4, 2, 3, 4, 6}, true},
      {{-6, -5, -4, 5}, true},
      {{1, 2, 3}, false},
      {{-3, -2, -1}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(has_complementary_pair(c.lits), c.expected) << ::testing::PrintToString(c.lits);
}

TEST(Cartesian, Products) {
  using S = std::set<std::set<int>>;
  // One element is picked from each member set: 3 joins 1 in one result and 2 in the other.
  EXPECT_EQ(cartesian<int>(S{{1, 2}, {3}}), (S{{1, 3}, {2, 3}}));
  // Picking 1 from both members collapses to {1}, so a result can be smaller than the number of
  // members.
  EXPECT_EQ(cartesian<int>(S{{1}, {1, 2}}), (S{{1}, {1, 2}}));
  // With no members the expected product is empty, not a set holding one empty choice.
  EXPECT_EQ(cartesian<int>(S{}), S{});
  EXPECT_EQ(cartesian<int>(S{{1, 2}}), (S{{1}, {2}}));
  // The empty member sorts first: the product restarts from the next member.
  EXPECT_EQ(cartesian<int>(S{{}, {4, 5}}), (S{{4}, {5}}));
  EXPECT_EQ(cartesian<int>(S{{1, 2}, {3, 4}, {5}}), (S{{1, 3, 5}, {1, 4, 5}, {2, 3, 5}, {2, 4, 5}}));
}

TEST(Cartesian, OverSetsOfTags) {
  using T = std::set<int>;
  using S = std::set<std::set<T>>;
  // Here the elements picked are themselves sets. They stay separate inside each result and are
  // not joined into one set of ints.
  S members = {{T{1}, T{2}}, {T{3}}};
  S expected = {{T{1}, T{3}}, {T{2}, T{3}}};
  EXPECT_EQ(cartesian<T>(members), expected);
}

TEST(Printers, Formats) {
  // Names are looked up by atom number, so slot 0 is only a filler and literal -3 prints as -C.
  const std::vector<std::string> names = {"ERROR", "A", "B", "C"};
  // The three printers write to one capture, so the expected text also fixes the spaces and line
  // ends between them. An empty value prints as [ ], whereas a value holding one empty tag prints
  // as [(  );  ].
  testing::internal::CaptureStdout();
  t0c::pset({-3, 1, 2});
  t0c::pmap({{-1, {{2, 3}, {4}}}, {5, {}}});
  t0c::ptags({{-1, {{2}, {-3, 2}}}, {3, {{}}}}, names);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "-3, 1, 2, \n"
            "-1 -> [( 2, 3,  ); ( 4,  );  ]   5 -> [ ]   \n"
            "-A -> [( -C, B,  ); ( B,  );  ]   \n"
            "C -> [(  );  ]   \n"
            "\n");
}

}  // namespace
