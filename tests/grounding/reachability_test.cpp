// The helpers grounding offers the instance database, and the printed form
// of a grounded operator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/options.h"
#include "grounding/reachability.h"
#include "grounding/tree_builder.h"
#include "model/atom_renumbering.h"
#include "model/instance_db.h"
#include "support/run_end.h"

namespace {

// Shares a small atom table and a renumbering between the tests of trans_and_add; both the table
// and the verbosity are globals, so TearDown resets them.
class TransAndAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    atoms = {"ERROR", "FALSE", "FOO", "A", "B"};
    // Atom 1 maps to A (3) and atom 2 to B (4); atom 3 maps to 0, which counts as having no
    // instance number.
    r2a = {0, 3, 4, 0};
  }
  void TearDown() override {
    atoms.clear();
    options.trace.verbose = 0;
  }
  AtomRenumbering r2a;
};

TEST_F(TransAndAdd, MapsAndPrints) {
  std::set<int> dst = {7};
  options.trace.verbose = 5;
  testing::internal::CaptureStdout();
  // The sign survives the mapping: -2 becomes -4, printed as -B, and 1 becomes 3. The 7 already in
  // dst stays.
  trans_and_add({-2, 1}, r2a, dst, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-B A 2");
  EXPECT_EQ(dst, (std::set<int>{-4, 3, 7}));

  // Below verbosity 5 only the count is printed; without `print` nothing.
  options.trace.verbose = 4;
  testing::internal::CaptureStdout();
  trans_and_add({1}, r2a, dst, true);
  trans_and_add({1}, r2a, dst, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1");
}

TEST_F(TransAndAdd, AtomWithoutInstanceNumberStops) {
  options.trace.verbose = 5;
  std::set<int> dst;
  EXPECT_EXIT(
      as_process([&] {
        // EXPECT_EXIT matches stderr only, so stdout is sent there too; the leading A comes from
        // atom 1, handled before atom 3 stops the run.
        dup2(2, 1);
        trans_and_add({1, 3}, r2a, dst, true);
      }),
      ::testing::ExitedWithCode(1), "^A ERROR \\(3\\) to raise: r2a\\[var\\] > 0, for var = 3\n$");
}

TEST(CleanOfSource, Intersects) {
  std::set<int> s = {-3, 1, 2, 5};
  // Literals match with their sign: 3 does not stand for -3 and is not added, while 2 is dropped.
  clean_of_source(s, {1, 3, 5, -3});
  EXPECT_EQ(s, (std::set<int>{-3, 1, 5}));
  clean_of_source(s, {});
  EXPECT_TRUE(s.empty());
}

TEST(PrintOperatorGrounded, NamesOfSchemaAndObjects) {
  std::string longName(200, 'N');
  tb::names({}, {"A", longName});
  schema_t* s = new_schema();
  s->name = "MOVE";
  _low_schemaTable = {s};
  _low_numberSchema = 1;
  // Slot 0 is not printed; object numbers start at slot 1 and end at -1, so 2, 1 gives the long
  // name, then A.
  int params[20] = {1, 2, 1, -1};
  testing::internal::CaptureStdout();
  printOperatorGrounded(params, 0);
  int none[20] = {1, -1};
  printOperatorGrounded(none, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(MOVE " + longName + " A)\n(MOVE)\n");
  _low_schemaTable.clear();
  _low_numberSchema = 0;
}

}  // namespace
