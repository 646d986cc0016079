// The list of grounded operators: chunked storage, the duplicate check, and
// releasing the grounding tables once the instance database is built.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <vector>

#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "grounding/tree_builder.h"

// Allocation counter of this test binary (alloc_counter_test.cpp).
extern std::atomic<long> test_allocations;

namespace {

grounded_schema_t op(int schema, int first) {
  grounded_schema_t g;
  g.schema_ = schema;
  g.parameters_[0] = first;
  g.parameters_[1] = -1;
  return g;
}

TEST(GroundedList, IndexingAndOrderAcrossChunks) {
  constexpr size_t C = grounded_list_t::CHUNK;
  for (size_t n : {size_t{0}, size_t{1}, C - 1, C, C + 1, 2 * C + 3}) {
    SCOPED_TRACE(n);
    grounded_list_t list;
    for (size_t i = 0; i < n; ++i) list.push_back(op(static_cast<int>(i % 7), static_cast<int>(i)));
    ASSERT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);
    size_t seen = 0;
    for (const grounded_schema_t& g : list) {
      ASSERT_EQ(g.parameters_[0], static_cast<int>(seen));
      EXPECT_EQ(g.schema_, static_cast<int>(seen % 7));
      EXPECT_EQ(&g, &list[seen]);
      ++seen;
    }
    EXPECT_EQ(seen, n);

    // A copy is independent of the original, also in its last chunk.
    grounded_list_t copy = list;
    copy.push_back(op(9, -5));
    list.push_back(op(8, -6));
    EXPECT_EQ(copy.size(), n + 1);
    EXPECT_EQ(copy[n].schema_, 9);
    EXPECT_EQ(list[n].schema_, 8);
    if (n > 0) {
      EXPECT_EQ(copy[n - 1].parameters_[0], static_cast<int>(n - 1));
    }

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.begin() == list.end());
    list.push_back(op(3, 4));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].schema_, 3);
  }
}

class GroundedOperators : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::reset_atoms();
    tb::names({"P"}, {"A", "B", "C"});
    _low_schemaTable = {tb::schema("S", {"?x", "?y"}, nullptr, {}), tb::schema("T", {"?x", "?y"}, nullptr, {})};
    _low_numberSchema = 2;
    releaseGroundingTables();
  }
  void TearDown() override {
    releaseGroundingTables();
    _low_schemaTable.clear();
    _low_numberSchema = 0;
  }

  // Without allocating: the tests count allocations.
  static void ground(int schema, std::initializer_list<int> objects) {
    int params[20] = {schema + 1};
    int n = 1;
    for (int o : objects) params[n++] = o;
    params[n] = -1;
    insertGroundedOperator(params, schema);
  }
  static std::vector<std::vector<int>> operators() {
    std::vector<std::vector<int>> out;
    for (const grounded_schema_t& g : grounded_schema) {
      std::vector<int> seq{g.schema_};
      for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) seq.push_back(g.parameters_[i]);
      out.push_back(seq);
    }
    return out;
  }
};

TEST_F(GroundedOperators, FoundAgainIsNotAddedAgain) {
  ground(0, {1, 2});
  ground(0, {2, 1});
  ground(0, {1, 2});
  ground(1, {1, 2});  // same objects, another schema
  ground(0, {1});     // a prefix of an operator is another one
  ground(0, {1, 2, 3});
  ground(1, {1, 2});
  ground(0, {2, 1});
  std::vector<std::vector<int>> expected = {{0, 1, 2}, {0, 2, 1}, {1, 1, 2}, {0, 1}, {0, 1, 2, 3}};
  EXPECT_EQ(operators(), expected);
}

TEST_F(GroundedOperators, ManyOperatorsKeepTheirOrderAndStayUnique) {
  // Enough for several chunks and several growths of the index; objects in
  // runs of consecutive numbers, as an enumeration grounds them.
  const int n = 200;
  for (int pass = 0; pass < 2; ++pass)
    for (int x = 1; x <= n; ++x)
      for (int y = 1; y <= n; ++y) ground(0, {x, y});
  ASSERT_EQ(grounded_schema.size(), static_cast<size_t>(n * n));
  for (int x = 1; x <= n; ++x)
    for (int y = 1; y <= n; ++y) {
      const grounded_schema_t& g = grounded_schema[static_cast<size_t>((x - 1) * n + y - 1)];
      ASSERT_EQ(g.parameters_[1], x);
      ASSERT_EQ(g.parameters_[2], y);
      ASSERT_EQ(g.parameters_[3], -1);
    }
}

TEST_F(GroundedOperators, GroundingABindingDoesNotAllocate) {
  ground(0, {1, 1});
  long before = test_allocations.load();
  for (int y = 2; y <= 60; ++y) ground(0, {1, y});
  for (int y = 1; y <= 60; ++y) ground(0, {1, y});
  EXPECT_EQ(test_allocations.load(), before);
  EXPECT_EQ(grounded_schema.size(), 60u);
}

TEST_F(GroundedOperators, ReleaseKeepsWhatLaterStagesRead) {
  ground(0, {1, 2});
  int key[ATOM_KEY_SIZE];
  tb::key_of({1, 3}, key);
  int number = readAtomHash(key)->idx;
  reachable_atoms = {number};
  negative_precs = {number};
  static_positive_atoms = {number};
  static_atoms = {number};

  releaseGroundingTables();
  EXPECT_TRUE(grounded_schema.empty());
  EXPECT_TRUE(reachable_atoms.empty());
  EXPECT_TRUE(negative_precs.empty());
  EXPECT_TRUE(static_positive_atoms.empty());
  // The static atoms and the atom table serve the translation.
  EXPECT_EQ(static_atoms, (std::set<int>{number}));
  EXPECT_EQ(readAtomNumber(key), number);
  static_atoms.clear();

  // Grounding again starts from empty tables.
  ground(0, {1, 2});
  EXPECT_EQ(operators(), (std::vector<std::vector<int>>{{0, 1, 2}}));
}

}  // namespace
