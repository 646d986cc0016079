// Numbering of the knowledge copy blocks, the literal mappings and the
// readable and short names of translated literals.
#include <gtest/gtest.h>

#include "base/options.h"
#include "grounding/reachability.h"
#include "knowledge/knowledge_atoms.h"
#include "model/instance_db.h"

namespace {

// Checks how literals of the instance are numbered and named in the translated problem. The
// fixture resets the shared globals to three atoms and no copy blocks, so each test builds the
// blocks or names it needs. create_copy_atoms appends a block to atoms_p and stores its start in
// the base passed to it; k, m, k0 and m0 then turn a signed literal into a number inside their
// block, and name_l prints a number of atoms_p. A mapping called before its base is set ends the
// process, so the base must come first.
class KnowledgeAtoms : public ::testing::Test {
 protected:
  void SetUp() override {
    atoms = {"ERROR", "FALSE", "FOO", "p"};
    natoms = 3;
    atoms_p.clear();
    natoms_p = 0;
    // -10000 means that no block exists yet; the mappings stop on it.
    k_base = m_base = k0_base = m0_base = -10000;
    generate_katoms = 0;
    static_atoms.clear();
    atoms_to_keep_name.clear();
    prefix_to_save.clear();
    options.output.short_names = true;
  }
  void TearDown() override {
    atoms_p.clear();
    atoms_to_keep_name.clear();
    prefix_to_save.clear();
    static_atoms.clear();
    options.output.short_names = true;
    k_base = m_base = k0_base = m0_base = -10000;
    generate_katoms = 0;
  }
  // atoms_p with n numbered names "a<x>" (position 0 empty).
  static void numbered_atoms(size_t n) {
    atoms_p.assign(n + 1, "");
    // Numbering starts at 1 because a negative number stands for negation, which 0 could not
    // express.
    for (size_t x = 1; x <= n; ++x) (atoms_p[x] = "a") += std::to_string(x);
  }
};

TEST_F(KnowledgeAtoms, CopyBlocksAreLaidOutPerLiteral) {
  create_copy_atoms("k", k_base);
  EXPECT_EQ(k_base, 0);
  const std::vector<std::string> k_block = {"", "kn_FALSE", "k_FALSE", "kn_FOO", "k_FOO", "kn_p", "k_p"};
  EXPECT_EQ(atoms_p, k_block);
  EXPECT_EQ(natoms_p, 6u);

  create_copy_atoms("m", m_base);
  // The K block fills 0 to 6, its empty first entry included, so the next base is 7. Literal x
  // then sits at base + 2x and -x one below: m(3) = 7 + 6 = 13, m(-1) = 7 + 2 - 1 = 8.
  EXPECT_EQ(m_base, 7);
  EXPECT_EQ(k_base, 0);
  ASSERT_EQ(atoms_p.size(), 14u);
  EXPECT_EQ(atoms_p[7], "");
  EXPECT_EQ(atoms_p[8], "mn_FALSE");
  EXPECT_EQ(atoms_p[13], "m_p");
  EXPECT_EQ(natoms_p, 13u);
  EXPECT_EQ(m(3), 13);
  EXPECT_EQ(m(-1), 8);
}

TEST_F(KnowledgeAtoms, CopyIntoSeparateBaseLeavesKBaseAlone) {
  // The starting value is overwritten: atoms_p is empty, so the block begins at 0.
  int base = -1;
  create_copy_atoms("k0", base);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(k_base, -10000);
  EXPECT_EQ(atoms_p[2], "k0_FALSE");
  EXPECT_EQ(atoms_p[1], "k0n_FALSE");

  // A K block made afterwards: k_base gets the new base, the other block's
  // base is untouched.
  create_copy_atoms("k", k_base);
  EXPECT_EQ(k_base, 7);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(atoms_p[k(3)], "k_p");
}

TEST_F(KnowledgeAtoms, LiteralMappings) {
  k_base = 0;
  EXPECT_EQ(k(-1), 1);
  EXPECT_EQ(k(1), 2);
  EXPECT_EQ(k(-3), 5);
  EXPECT_EQ(k(3), 6);
  k_base = 20;
  EXPECT_EQ(k(2), 24);
  EXPECT_EQ(k(-2), 23);
}

TEST_F(KnowledgeAtoms, K0AndM0SendStaticAtomsToKAndM) {
  k_base = 0;
  m_base = 7;
  k0_base = 14;
  m0_base = 21;
  static_atoms = {2};
  EXPECT_EQ(k0(2), 18);  // without generate_katoms the own block is used
  EXPECT_EQ(m0(-2), 24);
  // With the switch on, static atom 2 goes to the K and M blocks for both signs, while atom 3
  // stays in its own: 14 + 6 = 20.
  generate_katoms = 1;
  EXPECT_EQ(k0(2), k(2));
  EXPECT_EQ(k0(-2), k(-2));
  EXPECT_EQ(m0(-2), m(-2));
  EXPECT_EQ(k0(3), 20);
  EXPECT_EQ(m0(-3), 26);
}

TEST_F(KnowledgeAtoms, MappingWithoutItsBlockStops) {
  EXPECT_EXIT(k(1), ::testing::ExitedWithCode(3), "internal error");
  // With the base set, k(0) still stops, since 0 is no literal; m(2) stops because m_base is
  // unset.
  k_base = 0;
  EXPECT_EXIT(k(0), ::testing::ExitedWithCode(3), "internal error");
  EXPECT_EXIT(m(2), ::testing::ExitedWithCode(3), "internal error");
  // k0 checks its own block even for a literal it would send to K.
  generate_katoms = 1;
  static_atoms = {2};
  EXPECT_EXIT(k0(2), ::testing::ExitedWithCode(3), "internal error");
  EXPECT_EXIT(m0(2), ::testing::ExitedWithCode(3), "internal error");
}

TEST_F(KnowledgeAtoms, ShortNamesLeastSignificantDigitFirst) {
  numbered_atoms(600);
  const struct {
    int x;
    const char* code;
  } cases[] = {
      {1, "c"}, {15, "z"}, {16, "bb"}, {17, "cb"}, {31, "zb"}, {32, "bc"}, {576, "bab"}, {577, "cab"}, {0 + 2, "g"},
  };
  // The first digit has base 16 and later ones base 36, with b as zero in the first alphabet and a
  // in the second. So 576 = 0 + 16 * (0 + 36 * 1) gives b, a, b.
  for (const auto& c : cases) {
    EXPECT_EQ(name_l(c.x), std::string("(") + c.code + ")") << c.x;
    EXPECT_EQ(name_l(-c.x), std::string("(not (") + c.code + "))") << c.x;
  }
  // Digits past the first use the second alphabet, with its q s r t order.
  EXPECT_EQ(name_l(16 * 16), "(bq)");
  EXPECT_EQ(name_l(16 * 17), "(bs)");
  EXPECT_EQ(name_l(16 * 18), "(br)");
  EXPECT_EQ(name_l(16 * 35), "(b0)");
}

TEST_F(KnowledgeAtoms, ShortNamesAvoidAmbiguousFirstCharacters) {
  numbered_atoms(2000);
  for (int x = 1; x <= 2000; ++x) {
    const std::string n = name_l(x);
    ASSERT_GE(n.size(), 3u);
    // Position 0 is the bracket, so n[1] is the first character of the code.
    EXPECT_EQ(std::string("adefinopsw0123456789").find(n[1]), std::string::npos) << n;
  }
}

TEST_F(KnowledgeAtoms, ReadableNames) {
  numbered_atoms(20);
  options.output.short_names = false;
  EXPECT_EQ(name_l(17), "(a17)");
  EXPECT_EQ(name_l(-17), "(not (a17))");
  options.output.short_names = true;
  // A kept atom stays readable under both signs even with short names on, while 16 is still coded.
  atoms_to_keep_name.insert(17);
  EXPECT_EQ(name_l(17), "(a17)");
  EXPECT_EQ(name_l(-17), "(not (a17))");
  EXPECT_EQ(name_l(16), "(bb)");
}

TEST_F(KnowledgeAtoms, KeptPrefixGoesInFrontOfTheShortCode) {
  numbered_atoms(20);
  atoms_p[5] = "S_k_p";
  // This name lacks the underscore after S, so the prefix S_ does not match and only the code is
  // printed.
  atoms_p[6] = "Sk_p";
  prefix_to_save.push_back("S_");
  EXPECT_EQ(name_l(5), "(S_k)");
  EXPECT_EQ(name_l(-5), "(not (S_k))");
  EXPECT_EQ(name_l(6), "(l)");
  // The first matching prefix in list order wins.
  prefix_to_save.insert(prefix_to_save.begin(), "S");
  EXPECT_EQ(name_l(5), "(Sk)");
}

TEST_F(KnowledgeAtoms, EmptyNamePrintsNothing) {
  numbered_atoms(20);
  atoms_p[7] = "";
  EXPECT_EQ(name_l(7), "");
  // The negation wrapper is dropped too, in both naming modes.
  EXPECT_EQ(name_l(-7), "");
  options.output.short_names = false;
  EXPECT_EQ(name_l(-7), "");
}

TEST_F(KnowledgeAtoms, NameOfZeroOrUnknownNumberStops) {
  numbered_atoms(5);
  EXPECT_EXIT(name_l(0), ::testing::ExitedWithCode(3), "internal error");
  // Entries run from 0 to 5, so 6 is the first number out of range.
  EXPECT_EXIT(name_l(6), ::testing::ExitedWithCode(3), "internal error");
  EXPECT_EXIT(name_l_old(0), ::testing::ExitedWithCode(3), "internal error");
}

TEST_F(KnowledgeAtoms, InstanceLiteralNamesForTraces) {
  // These names come from atoms, as atoms_p is empty here.
  EXPECT_EQ(name_l_old(3), "(p)");
  EXPECT_EQ(name_l_old(-3), "(not (p))");
  EXPECT_EQ(name_l_old(-1), "(not (FALSE))");
}

}  // namespace
