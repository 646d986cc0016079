// Names joined with "_" can meet: mark(a_b, c) and mark(a, b_c) both read
// MARK_A_B_C, their atoms DONE_A_B_C. The written files keep them apart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "output/pddl_structure.h"
#include "output/unique_names.h"
#include "support/run_kovrin.h"

namespace {

// The suffix is chosen against the whole list, not just the names before it. "X" meets "x", X_2
// would equal the later "x_2", so it becomes X_3; the last "x" finds 2 and 3 used and becomes x_4.
// The renamed string keeps its own case.
TEST(UniqueNames, LaterDuplicatesGetTheFirstFreeSuffix) {
  // "x_2" is taken by a later name, so the second "x" becomes "x_3"; "X"
  // equals "x" for a PDDL reader; the reserved name counts as taken.
  std::vector<std::string> names = {"x", "y", "X", "x_2", "foo", "x", "z"};
  // make_names_unique edits the strings through these pointers, so the vector must not grow until
  // the check is done.
  std::vector<std::string*> refs;
  for (std::string& n : names) refs.push_back(&n);
  make_names_unique(refs, {"FOO"});
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "X_3", "x_2", "foo_2", "x_4", "z"}));

  std::vector<std::string> distinct = {"a", "b_c", "a_b"};
  std::vector<std::string*> distinct_refs = {&distinct[0], &distinct[1], &distinct[2]};
  make_names_unique(distinct_refs);
  EXPECT_EQ(distinct, (std::vector<std::string>{"a", "b_c", "a_b"}));
}

TEST(UniqueNames, CaseFoldingCoversLettersOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> names, reserved, expected;
  };
  // '@' and '`', '[' and '{', and the bytes C0 and E0 each differ only in bit 0x20, as 'A' and 'a'
  // do, so a fold that flips this bit without a range check would wrongly merge them. The
  // nine-byte name ends in a NUL and must not equal its eight-byte neighbour.
  const Case cases[] = {
      {"case differs past the first eight letters",
       {"abcdefghiJKL", "ABCDEFGHIjkl"},
       {},
       {"abcdefghiJKL", "ABCDEFGHIjkl_2"}},
      {"last letters of the range", {"a_Z", "A_z", "a_a"}, {}, {"a_Z", "A_z_2", "a_a"}},
      {"signs beside the letters", {"a@", "a`", "a[", "a{"}, {}, {"a@", "a`", "a[", "a{"}},
      {"bytes above ASCII", {"x\xC0", "x\xE0"}, {}, {"x\xC0", "x\xE0"}},
      {"same letters, other lengths",
       {"abcdefgh", std::string("abcdefgh\0", 9), "ABCDEFGH"},
       {},
       {"abcdefgh", std::string("abcdefgh\0", 9), "ABCDEFGH_2"}},
      {"equal reserved names", {"x"}, {"d", "D"}, {"x"}},
      {"a name equal to a reserved one", {"d"}, {"d", "D"}, {"d_2"}},
      {"empty names stay", {"", ""}, {}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case is const and the names are rewritten in place, so work on a copy.
    std::vector<std::string> names = c.names;
    std::vector<std::string*> refs;
    for (std::string& n : names) refs.push_back(&n);
    make_names_unique(refs, c.reserved);
    EXPECT_EQ(names, c.expected);
  }
}

// The DONE and SEEN atoms an action's text mentions.
std::set<std::string> atoms_of_action(const std::string& d, const std::string& name) {
  // The newline ends the name, so looking for MARK_A_B_C does not stop at MARK_A_B_C_2.
  const size_t start = d.find("(:action " + name + "\n");
  if (start == std::string::npos) return {};
  // Only the action's own closing line has exactly two spaces before its parenthesis; the inner
  // blocks are indented deeper.
  const size_t end = d.find("\n  )\n", start);
  std::set<std::string> out;
  // "(k" finds both k_ and kn_ atoms. When none is left, find gives npos, which is not below end,
  // so the loop stops.
  for (size_t at = d.find("(k", start); at < end; at = d.find("(k", at + 1)) {
    const std::string atom = d.substr(at + 1, d.find(')', at) - at - 1);
    if (atom.find("DONE") != std::string::npos || atom.find("SEEN") != std::string::npos) out.insert(atom);
  }
  return out;
}

TEST(UniqueNames, JoinedNamesStayApartUnderEveryNaming) {
  const std::string domain = fixture("output/joined-names-domain.pddl");
  const std::string problem = fixture("output/joined-names-problem.pddl");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-sn"}, {"-t0"}, {"-t0", "-sn"}}) {
    std::vector<std::string> args = options;
    args.push_back(domain);
    args.push_back(problem);
    KovrinRun r = run_kovrin(args);
    SCOPED_TRACE(args.size() > 2 ? args[0] + " " + args[1] : "defaults");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& d = r.files["new-d.pddl"];
    for (const std::string& e : pddl_structure::check_pair(d, r.files["new-p.pddl"])) ADD_FAILURE() << e;
    EXPECT_NE(d.find("(:action MARK_A_B_C\n"), std::string::npos);
    EXPECT_NE(d.find("(:action MARK_A_B_C_2\n"), std::string::npos);
    // Only readable names can be searched for DONE and SEEN; under short names the helper would
    // find nothing.
    if (!options.empty() && options.back() == "-sn") {
      // Readable names: each MARK_A_B_C reads and writes the atoms of its own
      // pair, and the two pairs are told apart.
      const std::set<std::string> first = atoms_of_action(d, "MARK_A_B_C"), second = atoms_of_action(d, "MARK_A_B_C_2");
      ASSERT_FALSE(first.empty());
      ASSERT_FALSE(second.empty());
      for (const std::string& a : first) EXPECT_EQ(second.count(a), 0u) << a << " in both";
      // The sum asks that exactly one of the two actions mentions the atom, without fixing which
      // of them got the suffix.
      EXPECT_TRUE(first.count("k_DONE_A_B_C") + second.count("k_DONE_A_B_C") == 1);
      EXPECT_TRUE(first.count("k_DONE_A_B_C_2") + second.count("k_DONE_A_B_C_2") == 1);
      EXPECT_TRUE(first.count("k_SEEN_A_B_C") + second.count("k_SEEN_A_B_C") == 1);
    }
  }
}

}  // namespace
