// Initial disjunctions from the prime implicates of the initial theory and
// one variable per tag of several literals (or none).
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/options.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "support/run_end.h"
#include "tags/t0c.h"

namespace {

class PrimeImplicateSource : public ::testing::Test {
 protected:
  void SetUp() override {
    t0c::reset_tag_translation();
    atoms = {"ERROR", "A", "B", "C"};
    natoms = 3;
    options.trace.verbose = 5;
  }
  void TearDown() override {
    t0c::reset_tag_translation();
    disj.clear();
    options.trace.verbose = 0;
  }
};

// a or b; c has the tags {}, {a}, {b} and -c the tag {a, b}. Tag variables
// from natoms + 11 = 14: {a, b} is 14 (clauses {14, -a, -b}, {-14, a},
// {-14, b}), the empty tag 15 (unit clause {15}). Order: c, 14, 15, a, b.
// Resolving on 14 and on a gives only tautologies; the bucket of b is
// emptied by the filter (every clause keeps a literal of a or 14 below 14).
TEST_F(PrimeImplicateSource, TagVariablesAndProjection) {
  disj = {{1, 2}};
  t0c::tags[3] = {{}, {1}, {2}};
  t0c::tags[-3] = {{1, 2}};
  testing::internal::CaptureStdout();
  t0c::obtain_prime_implicates();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(t0c::disjunctions, (std::vector<clause>{{-14, 1}, {-14, 2}, {-2, -1, 14}, {1, 2}, {15}}));
  EXPECT_EQ(t0c::tag2index[(std::set<int>{1, 2})], 14);
  EXPECT_EQ(t0c::tag2index[std::set<int>{}], 15);
  EXPECT_EQ(t0c::tag2index[std::set<int>{2}], 2);
  EXPECT_EQ(t0c::index2tag[14], (std::set<int>{1, 2}));
  EXPECT_NE(out.find("REGISTER (entering): obtain_prime_implicates()\n"), std::string::npos);
  EXPECT_NE(out.find("Init theory + tags with 5 clauses\n\tincluding 2 tag variables \n"
                     "Prime implicates with 5 clauses\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Relevant prime implicates with 5 clauses\n"), std::string::npos);
}

// Atoms that no single-literal tag uses are projected away: from a or c and
// -c or b (c eliminated first) only the resolvent a or b stays.
TEST_F(PrimeImplicateSource, ProjectionKeepsTagAtoms) {
  disj = {{1, 3}, {-3, 2}};
  t0c::tags[1] = {{1}, {2}};
  testing::internal::CaptureStdout();
  t0c::obtain_prime_implicates();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(t0c::disjunctions, (std::vector<clause>{{1, 2}}));
}

TEST_F(PrimeImplicateSource, UnsatisfiableTheoryStops) {
  disj = {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}};
  EXPECT_EXIT(
      as_process([&] {
        testing::internal::CaptureStdout();
        t0c::obtain_prime_implicates();
      }),
      ::testing::ExitedWithCode(1), "unsatisfiable");
}

}  // namespace
