// The ground atom table: numbering, names, buckets, stable storage, and the
// text helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/tree_builder.h"
#include "model/instance_db.h"
#include "model/literal_text.h"
#include "model/operator_instances.h"
#include "support/run_end.h"

// Allocation counter of this test binary (alloc_counter_test.cpp).
extern std::atomic<long> test_allocations;

namespace {

// Checks the ground atom table through one fixture. Each test builds integer keys with tb::key_of,
// enters them by readAtomHash and compares the entry with its number, its name and its place in
// the bucket chain. The table, the names and the trace level are global, so SetUp resets them
// before a test counts on numbers that start at 1. The last test uses no fixture and covers the
// text helpers.
class AtomTable : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::reset_atoms();
    // Numbers start at 1 in list order: AT is 1, HANDEMPTY 2, P 3; ROBOT is 1, ROOM1 2, A 3, B 4.
    // The key {1, 1, 2} is therefore (AT ROBOT ROOM1).
    tb::names({"AT", "HANDEMPTY", "P"}, {"ROBOT", "ROOM1", "A", "B"});
    options.trace.verbose = 0;
  }
  void TearDown() override { options.trace.verbose = 0; }
};

TEST_F(AtomTable, HashOfAKey) {
  int key[ATOM_KEY_SIZE];
  tb::key_of({1, 1, 2}, key);
  unsigned h = 5381;
  // The -1 that ends a key is not hashed. Here h goes 5381, 177574, 5859943, 193378121, and the
  // last modulo 1021 gives bucket 721.
  for (int k : {1, 1, 2}) h = h * 33 + static_cast<unsigned>(k);
  EXPECT_EQ(atomHashFunction(key), h % 1021);
  // Wrap-around on unsigned 32 bits.
  tb::key_of({2000000000, 2000000000, 2000000000, 2000000000}, key);
  // The second step already passes 2^32, so a wider or signed sum in the hash would give another
  // bucket.
  uint32_t w = 5381;
  for (int i = 0; i < 4; ++i) w = w * 33u + 2000000000u;
  EXPECT_EQ(atomHashFunction(key), w % 1021);
}

TEST_F(AtomTable, SameKeyTwiceGivesTheSameEntryAndPrintsOnce) {
  options.trace.verbose = 20;
  int key[ATOM_KEY_SIZE];
  tb::key_of({1, 1, 2}, key);
  testing::internal::CaptureStdout();
  iatom_t* first = readAtomHash(key);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "new atom = (AT ROBOT ROOM1), idx = 1\n");
  testing::internal::CaptureStdout();
  iatom_t* again = readAtomHash(key);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->idx, 1);
  EXPECT_EQ(numberAtoms, 1);
  EXPECT_EQ(atomByNumber(1), first);
  EXPECT_EQ(first->parameters[0], 1);
  EXPECT_EQ(first->parameters[2], 2);
  EXPECT_EQ(first->parameters[3], -1);
}

TEST_F(AtomTable, NumbersFollowFirstLookup) {
  int k1[ATOM_KEY_SIZE], k2[ATOM_KEY_SIZE], k3[ATOM_KEY_SIZE];
  tb::key_of({3, 4}, k1);
  tb::key_of({2}, k2);
  tb::key_of({3, 3}, k3);
  EXPECT_EQ(readAtomHash(k1)->idx, 1);
  EXPECT_EQ(readAtomHash(k2)->idx, 2);
  EXPECT_EQ(readAtomHash(k1)->idx, 1);
  EXPECT_EQ(readAtomHash(k3)->idx, 3);
  EXPECT_EQ(atomByNumber(2)->name, "(HANDEMPTY)");
  EXPECT_EQ(atomByNumber(3)->name, "(P A)");
  EXPECT_EQ(atomByNumber(1)->name, "(P B)");
  // Valid numbers run from 1 to the count of atoms; 0 and one past the end both give null.
  EXPECT_EQ(atomByNumber(0), nullptr);
  EXPECT_EQ(atomByNumber(4), nullptr);
}

TEST_F(AtomTable, AtomWordDropsParenthesesAndJoinsWithUnderscores) {
  int k1[ATOM_KEY_SIZE], k2[ATOM_KEY_SIZE];
  tb::key_of({1, 1, 2}, k1);
  tb::key_of({2}, k2);
  readAtomHash(k1);
  readAtomHash(k2);
  std::string out = "x:";
  EXPECT_TRUE(appendAtomWord(1, out));
  EXPECT_EQ(out, "x:AT_ROBOT_ROOM1");
  out.clear();
  EXPECT_TRUE(appendAtomWord(2, out));
  EXPECT_EQ(out, "HANDEMPTY");
  // An unknown number returns false and leaves the text already in the string untouched.
  EXPECT_FALSE(appendAtomWord(3, out));
  EXPECT_FALSE(appendAtomWord(0, out));
  EXPECT_EQ(out, "HANDEMPTY");
}

TEST_F(AtomTable, CollidingKeysAreToldApartNewestFirst) {
  // h(1, a) = (5381 * 33 + 1) * 33 + a, so a and a + 1021 share a bucket.
  int k1[ATOM_KEY_SIZE], k2[ATOM_KEY_SIZE];
  tb::key_of({3, 5}, k1);
  tb::key_of({3, 5 + 1021}, k2);
  unsigned b = atomHashFunction(k1);
  ASSERT_EQ(b, atomHashFunction(k2));
  iatom_t* e1 = readAtomHash(k1);
  iatom_t* e2 = readAtomHash(k2);
  EXPECT_NE(e1, e2);
  // A new entry becomes the head of its bucket, so the older one is reached through next, and
  // lookups must compare whole keys.
  EXPECT_EQ(atomHashTable[b], e2);
  EXPECT_EQ(e2->next, e1);
  EXPECT_EQ(readAtomHash(k1), e1);
  EXPECT_EQ(readAtomHash(k2), e2);
  EXPECT_EQ(numberAtoms, 2);
}

// The trailing 0 is a real key value, not an end mark, so {3, 1} must not match {3, 1, 0}.
TEST_F(AtomTable, KeysDifferingOnlyInLengthAreDistinct) {
  int k1[ATOM_KEY_SIZE], k2[ATOM_KEY_SIZE];
  tb::key_of({3, 1}, k1);
  tb::key_of({3, 1, 0}, k2);
  EXPECT_NE(readAtomHash(k1), readAtomHash(k2));
}

TEST_F(AtomTable, EntriesNeverMoveAcrossBlocks) {
  std::vector<iatom_t*> entries;
  int key[ATOM_KEY_SIZE];
  // 3000 entries are more than the first two blocks hold together (1024 + 1536 = 2560).
  for (int i = 1; i <= 3000; ++i) {
    tb::key_of({3, i}, key);
    entries.push_back(readAtomHash(key));
  }
  for (int i = 1; i <= 3000; ++i) {
    tb::key_of({3, i}, key);
    ASSERT_EQ(readAtomHash(key), entries[i - 1]);
    ASSERT_EQ(atomByNumber(i), entries[i - 1]);
    ASSERT_EQ(entries[i - 1]->idx, i);
  }
}

TEST_F(AtomTable, BlocksOf1024Then1536Entries) {
  // Block sizes are only visible in a process whose table is still empty.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the binary anew for this test. Entries 1 to 1024 must be contiguous,
  // as must 1025 to 2560; number 2561 opens a third block. The slot at index 0 is padding so that
  // indices equal atom numbers.
  EXPECT_EXIT(
      {
        int key[ATOM_KEY_SIZE];
        std::vector<iatom_t*> e(1, nullptr);
        for (int i = 1; i <= 2561; ++i) {
          tb::key_of({3, i}, key);
          e.push_back(readAtomHash(key));
        }
        bool ok = e[1024] - e[1] == 1023 && e[2560] - e[1025] == 1535;
        for (int i = 1; i <= 2561; ++i) ok = ok && atomByNumber(i) == e[i];
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AtomTable, LookupOfAKnownAtomDoesNotAllocate) {
  int key[ATOM_KEY_SIZE];
  for (int i = 1; i <= 5000; ++i) {
    tb::key_of({3, i}, key);
    readAtomHash(key);
  }
  tb::key_of({3, 4321}, key);
  long before = test_allocations;
  ::operator delete(::operator new(8));
  // Without this check a build lacking the counting operators would pass the zero comparisons
  // below.
  ASSERT_GT(test_allocations - before, 0) << "the counting allocator is not in use";
  before = test_allocations;
  iatom_t* e = readAtomHash(key);
  EXPECT_EQ(test_allocations - before, 0);
  EXPECT_EQ(e->idx, 4321);

  // Through a formula query as well.
  formula_t* f = tb::atom(3, "P", {tb::var("?x", 1)});
  // Variable ?x has position 1, so it reads 4321 from params[1], and the query becomes the key {3,
  // 4321}.
  int params[ATOM_KEY_SIZE] = {1, 4321, -1};
  before = test_allocations;
  EXPECT_EQ(atomId(f, params), 4321);
  EXPECT_EQ(test_allocations - before, 0);
}

TEST_F(AtomTable, LongNamesAreKeptWhole) {
  std::string longName(300, 'X');
  tb::names({longName}, {"A"});
  int key[ATOM_KEY_SIZE];
  std::initializer_list<int> k = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // 18 arguments
  tb::key_of(k, key);
  iatom_t* e = readAtomHash(key);
  std::string expected = "(" + longName;
  for (int i = 0; i < 18; ++i) expected += " A";
  expected += ")";
  EXPECT_EQ(e->name, expected);
}

TEST_F(AtomTable, MoreThanEighteenArgumentsIsAnError) {
  formula_t* f = tb::atom(3, "P", {});
  // Appending through the tail pointer needs no special case for the first argument.
  idList_t** tail = &f->atomic.args;
  for (int i = 0; i < 19; ++i) {
    *tail = tb::obj("A", 3);
    tail = &(*tail)->next;
  }
  // Diagnostics go to standard output; send it to the checked stream.
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        atomId(f, nullptr);
      }),
      ::testing::ExitedWithCode(1), "ERROR: atom \\(P A A A A A A A A A A A A A A A A A A A\\) has more than 18 arguments");
}

TEST(TextHelpers, Formats) {
  EXPECT_EQ(int2str(-42), "-42");
  EXPECT_EQ(int2str(0), "0");
  EXPECT_EQ(set2str({-3, 1}), "(-3,1,)");
  EXPECT_EQ(set2str({}), "()");
  // Index 0 is a filler because atoms count from 1; a negative literal is looked up by its
  // absolute value, so -3 prints C.
  atoms = {"ERROR", "A", "B", "C"};
  EXPECT_EQ(set_atoms2str({-3, 1}), "(C(-3), A(1), )");
  EXPECT_EQ(set_atoms2str({}), "()");
  atoms.clear();
}

}  // namespace
