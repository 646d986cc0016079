// Prime implicates by ordered resolution, with and without the filter.
#include <gtest/gtest.h>

#include <unistd.h>

#include "logic/prime_impl.h"
#include "support/run_end.h"

namespace {

prime_impl::order_t identity(int n) {
  prime_impl::order_t o;
  for (int v = n; v >= 1; --v) o.push_back({v, v});  // sorted by the call
  return o;
}

TEST(PrimeImplicates, Cases) {
  struct Case {
    const char* what;
    clauses cs;
    prime_impl::order_t order;
    clauses pi;
  };
  const Case cases[] = {
      {"resolvent added", {{1, 2}, {-1, 3}}, identity(3), {{-1, 3}, {1, 2}, {2, 3}}},
      {"resolvent subsumes both parents", {{1, 2}, {-1, 2}}, identity(2), {{2}}},
      {"tautological resolvent", {{1, 2}, {-1, -2}}, identity(2), {{-1, -2}, {1, 2}}},
      {"empty order", {{1, 2}, {-1, 3}}, {}, {{-1, 3}, {1, 2}}},
      {"single clause bucket", {{1, 2}}, identity(2), {{1, 2}}},
      // 2 is resolved first: {1, 3} goes to the bucket of 1, where {-1}
      // turns {1, 2} into {2} and {1, 3} into {3}, which replace them.
      {"resolvents replace the clauses they subsume", {{2, 1}, {-2, 3}, {-1}}, {{2, 1}, {1, 2}, {3, 3}},
       {{-1}, {2}, {3}}},
      // Already resolved on: placed in an earlier bucket, not resolved again.
      {"resolvent placed in a visited bucket", {{1, 2}, {-2, 3}, {-1, 4}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
       {{-2, 3}, {-1, 4}, {1, 2}, {1, 3}, {2, 4}, {3, 4}}},
      {"unordered variable", {{1, 5}, {-1, 5}}, {{1, 1}}, {{5}}},
  };
  for (const Case& c : cases) {
    clauses pi = {{42}};
    prime_impl::order_t order = c.order;
    prime_impl::get(c.cs, order, pi, -1);
    EXPECT_EQ(pi, c.pi) << c.what;
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), prime_impl::Comp())) << c.what;
  }
}

TEST(PrimeImplicates, FilterUsesTheSignedLiteral) {
  // Variable 12 is processed first; in the bucket of 5, {-12, 5} goes
  // (-12 < 10) and {12, 5} stays (12 >= 10).
  clauses bucket = {{-12, 5}, {12, 5}, {5, 7}};
  int before = prime_impl::saved;
  prime_impl::filter(bucket, {12}, 5, 10);
  EXPECT_EQ(bucket, (clauses{{12, 5}, {5, 7}}));
  EXPECT_EQ(prime_impl::saved - before, 1);
  // Literals of the bucket's own variable never count.
  clauses own = {{-5, 3}};
  prime_impl::filter(own, {5}, 5, 10);
  EXPECT_EQ(own.size(), 1u);
}

TEST(PrimeImplicates, FilterInsideGet) {
  // Order 12, 5, 7, 1. Bucket 12 yields {5, 7}. In bucket 5 the filter drops
  // {-12, 5} (-12 < 10), so {-12, 1} is never formed; {-5, 1} and {5, 7}
  // give {1, 7}, placed in the bucket of 7 with {12, 7}, which the filter
  // keeps (12 >= 10).
  clauses cs = {{-12, 5}, {12, 7}, {-5, 1}};
  prime_impl::order_t order = {{1, 4}, {12, 1}, {7, 3}, {5, 2}};
  clauses pi;
  int before = prime_impl::saved;
  int result = prime_impl::get(cs, order, pi, 10);
  EXPECT_EQ(result, prime_impl::saved);
  EXPECT_EQ(prime_impl::saved - before, 1);
  EXPECT_EQ(pi, (clauses{{-12, 5}, {12, 7}, {-5, 1}, {5, 7}, {1, 7}}));

  // Without the filter.
  order = {{1, 4}, {12, 1}, {7, 3}, {5, 2}};
  before = prime_impl::saved;
  prime_impl::get(cs, order, pi, -1);
  EXPECT_EQ(prime_impl::saved, before);
  EXPECT_EQ(pi, (clauses{{-12, 5}, {12, 7}, {-5, 1}, {5, 7}, {-12, 1}, {1, 7}}));
}

TEST(PrimeImplicates, UnsatisfiableTheoryStops) {
  clauses cs = {{1}, {-1}};
  EXPECT_EXIT(
      as_process([&] {
        dup2(2, 1);
        prime_impl::order_t order(1, {1, 1});
        clauses pi;
        prime_impl::get(cs, order, pi, -1);
      }),
      ::testing::ExitedWithCode(1), "unsatisfiable");
}

}  // namespace
