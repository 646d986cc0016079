// Rule comments: shared texts, joins extended in place, copies independent.
#include "model/comment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Comment, AssignedTextsReadBackAndCompare) {
  Comment a;
  EXPECT_TRUE(a.empty());
  a = "merge l//xi";
  Comment b = std::string("merge l//xi");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, "merge l//xi");
  b = "";
  EXPECT_TRUE(b.empty());
}

TEST(Comment, JoinsAppendAndCopiesStayApart) {
  Comment a = "one";
  Comment shared = a;
  a += ". two";
  EXPECT_EQ(a.str(), "one. two");
  EXPECT_EQ(shared.str(), "one");  // the shared text is untouched
  Comment copy = a;
  copy += ". three";
  EXPECT_EQ(a.str(), "one. two");
  EXPECT_EQ(copy.str(), "one. two. three");
  Comment moved = std::move(copy);
  EXPECT_EQ(moved.str(), "one. two. three");
  EXPECT_TRUE(copy.empty());
  a = moved;
  moved += ". four";
  EXPECT_EQ(a.str(), "one. two. three");
  a = "fresh";  // a joined text is released on assignment
  EXPECT_EQ(a.str(), "fresh");
}

// A rule that many others join into keeps one growing text.
TEST(Comment, ManyJoinsGrowOneText) {
  Comment c = "rule";
  std::string expected = "rule";
  for (int i = 0; i < 20000; ++i) {
    c += ". KC & K-Lj... -> L/xi";
    expected += ". KC & K-Lj... -> L/xi";
  }
  EXPECT_EQ(c.str(), expected);
}

}  // namespace
