// Relevance between literals on hand-made ground actions, and the closure
// checked against a plain rendering of the passes on random problems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "contingent/t0c_cont.h"
#include "model/instance_db.h"
#include "tags/relevance.h"

namespace {

using Lits = std::set<int>;

When rule(Lits prec, Lits eff) {
  When w;
  w.prec = std::move(prec);
  w.eff = std::move(eff);
  return w;
}

// atoms 1..n named a1.., every one reachable; one action per rule.
void load(unsigned n, const std::vector<When>& rules, const std::vector<Lits>& clauses = {}) {
  // Drops relevance computed for an earlier problem; the caller must run calc_relevant again after
  // loading.
  t0c::reset_relevance();
  atoms.assign(n + 1, "");
  atoms[0] = "ERROR";
  for (unsigned i = 1; i <= n; ++i) atoms[i] = "a" + std::to_string(i);
  natoms = n;
  all_atoms.clear();
  for (unsigned i = 1; i <= n; ++i) all_atoms.insert(static_cast<int>(i));
  actions.assign(1, Act());
  for (const When& w : rules) {
    Act a;
    // Taken before the push, so the index equals the action's position: the first rule gets 1,
    // after the placeholder at 0.
    a.index = actions.size();
    a.conds.conds.push_back(w);
    actions.push_back(a);
  }
  disj.assign(clauses.begin(), clauses.end());
}

// The tables are process-wide, so each test empties them afterwards. atoms and natoms are left
// alone, since load overwrites both.
class Relevance : public ::testing::Test {
 protected:
  void TearDown() override {
    t0c::reset_relevance();
    actions.clear();
    disj.clear();
    all_atoms.clear();
  }
};

// The passes exactly as written: sets, in place, atom by atom.
struct Reference {
  // Forward sets for positive and negated atoms, then the backward ones. b is in r(a) exactly when
  // a is in v(b).
  std::vector<Lits> rel, reln, rev, revn;
  int passes = 0;
  Lits& r(int l) { return l > 0 ? rel[l] : reln[-l]; }
  Lits& v(int l) { return l > 0 ? rev[l] : revn[-l]; }
  bool set(int a, int b) {
    // Two separate statements, because joining the inserts with || would skip the second whenever
    // the first added something.
    const bool x = r(a).insert(b).second;
    const bool y = v(b).insert(a).second;
    return x || y;
  }
  explicit Reference(unsigned n) {
    rel.assign(n + 1, {});
    reln = rev = revn = rel;
    for (int a : all_atoms) {
      set(a, a);
      set(-a, -a);
    }
    // Direct links: every condition literal of a rule reaches every effect literal of that rule.
    for (size_t i = 1; i < actions.size(); ++i)
      for (const When& w : actions[i].conds)
        for (int c : w.prec)
          for (int e : w.eff) set(c, e);
    for (;;) {
      // The last pass, which changes nothing, is counted too, so passes is at least 1.
      ++passes;
      bool changed = false;
      // Whatever reaches atom i also reaches all that i reaches; the next loop does the same
      // through -i.
      for (unsigned i = 1; i <= n; ++i)
        for (int x : Lits(rev[i]))
          for (int y : Lits(rel[i])) changed |= set(x, y);
      for (unsigned i = 1; i <= n; ++i)
        for (int x : Lits(revn[i]))
          for (int y : Lits(reln[i])) changed |= set(x, y);
      // Mirrors each link under negation: 1 reaching -2 makes -1 reach 2. The loop after it does
      // this for links that start at a negated atom.
      for (unsigned i = 1; i <= n; ++i)
        for (int j : Lits(rel[i])) changed |= set(-static_cast<int>(i), -j);
      for (unsigned i = 1; i <= n; ++i)
        for (int j : Lits(reln[i])) changed |= set(static_cast<int>(i), -j);
      if (!changed) break;
    }
  }
};

TEST_F(Relevance, ChainThroughTwoConditionalEffects) {
  // p = 1, q = 2, r = 3: p -> q, q -> r
  load(3, {rule({1}, {2}), rule({2}, {3})});
  testing::internal::CaptureStdout();
  t0c::calc_relevant();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(t0c::rel(1).to_set(), (Lits{1, 2, 3}));
  // No rule mentions a negated literal; this set comes from mirroring the chain as -1 -> -2 -> -3.
  EXPECT_EQ(t0c::rel(-1).to_set(), (Lits{-3, -2, -1}));
  EXPECT_TRUE(t0c::rel(-2).count(-3));
  EXPECT_EQ(t0c::rev_rel(3).to_set(), (Lits{1, 2, 3}));
  EXPECT_NE(out.find("starting iterations...\n"), std::string::npos);
  EXPECT_EQ(out.find("iteration: "), std::string::npos);
}

TEST_F(Relevance, WithoutConditionalEffectsOnePassAndSelfOnly) {
  load(3, {});
  testing::internal::CaptureStdout();
  t0c::calc_relevant();
  testing::internal::GetCapturedStdout();
  // Self links are already closed and mirrored, so the first pass finds nothing to add.
  EXPECT_EQ(Reference(3).passes, 1);
  for (int l : {1, -1, 2, -2, 3, -3}) EXPECT_EQ(t0c::rel(l).to_set(), Lits{l});
}

TEST_F(Relevance, StarRelevanceFollowsTheInitialClauses) {
  // q = 2 -> x = 3; the initial clause {-p, q} makes p imply q.
  load(3, {rule({2}, {3})}, {{-1, 2}});
  testing::internal::CaptureStdout();
  t0c::calc_relevant();
  // The rule links only 2 to 3. Star relevance first steps from 1 to 2 through the clause, then
  // follows the rule to 3.
  EXPECT_FALSE(t0c::rel(1).count(3));
  EXPECT_TRUE(t0c::is_relevant_star(1, 3));
  EXPECT_FALSE(t0c::is_relevant_star(3, 1));
  // Capture ends only after the star queries, so anything they print is searched as well.
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("IMPLIES_WITH_INIT: From lit a1(1) obtaing the following lits:a1(1) a2(2) \n"),
            std::string::npos)
      << out;
}

TEST_F(Relevance, ObservationRelevanceSeedsAndClosure) {
  // Observable atoms 3 and 4; 1 -> 3, 2 -> 4, 5 -> 3; clauses {3, 6}, {1, 2};
  // 5 is unknown without a clause.
  load(6, {rule({1}, {3}), rule({2}, {4}), rule({5}, {3})}, {{3, 6}, {1, 2}});
  atoms_observable = {3, 4};
  simple_unknown = {5};
  testing::internal::CaptureStdout();
  t0c::calc_relevant();
  t0c::calc_relevant_obs();
  testing::internal::GetCapturedStdout();
  // Seeds: each clause's literals get the observables relevant to any of them.
  EXPECT_EQ(t0c::rel_obs(1).to_set(), (Lits{3, 4}));
  // In {1, 2}, 1 reaches 3 and 2 reaches 4, and both members receive the union.
  EXPECT_EQ(t0c::rel_obs(2).to_set(), (Lits{3, 4}));
  EXPECT_EQ(t0c::rel_obs(6).to_set(), (Lits{3}));
  // An unknown atom is seeded like the pair {5, -5}: 5 reaches 3, and by mirroring -5 reaches -3,
  // so both signs get both.
  EXPECT_EQ(t0c::rel_obs(5).to_set(), (Lits{-3, 3}));
  EXPECT_EQ(t0c::rel_obs(-5).to_set(), (Lits{-3, 3}));
  // Closure: 1 reaches 1, whose set holds 3, so 3 gains 4 from the other
  // member of {1, 2}; 6 is not observable and gains nothing.
  EXPECT_EQ(t0c::rel_obs(3).to_set(), (Lits{3, 4}));
  // 4 and -1 occur in no clause, so they get no seed, and the closure does not extend an empty
  // set.
  EXPECT_TRUE(t0c::rel_obs(4).empty());
  EXPECT_TRUE(t0c::rel_obs(-1).empty());
  // TearDown does not touch these two sets, so they would leak into the next test.
  atoms_observable.clear();
  simple_unknown.clear();
}

TEST_F(Relevance, UncomputedTablesAnswerRelevant) {
  // Loading resets relevance and calc_relevant is not called, so the queries must answer yes for
  // lack of tables.
  load(2, {});
  EXPECT_TRUE(t0c::is_relevant_star(1, -2));
  EXPECT_TRUE(t0c::relevant_to(2, 1));
}

TEST_F(Relevance, SameTablesAndPassesAsThePlainPasses) {
  // A fixed seed gives the same problems on every run, so the round number in a failure is enough
  // to find the case again.
  std::mt19937 gen(7);
  for (int round = 0; round < 30; ++round) {
    const unsigned n = 4 + gen() % 40;
    std::vector<When> rules;
    const unsigned count = gen() % (2 * n);
    auto lit = [&] { return static_cast<int>(1 + gen() % n) * (gen() % 2 ? 1 : -1); };
    for (unsigned i = 0; i < count; ++i) {
      // Both sides draw from the same literals, so a rule may link a literal to itself or to its
      // negation.
      Lits prec{lit()}, eff{lit()};
      if (gen() % 3 == 0) prec.insert(lit());
      if (gen() % 4 == 0) eff.insert(lit());
      rules.push_back(rule(prec, eff));
    }
    load(n, rules);
    Reference ref(n);
    testing::internal::CaptureStdout();
    t0c::calc_relevant();
    const std::string out = testing::internal::GetCapturedStdout();
    // The passes close transitively and under negation at once: a third
    // pass never finds anything, so no pass number is ever printed.
    ASSERT_LE(ref.passes, 3) << "round " << round;
    ASSERT_EQ(out.find("iteration: "), std::string::npos);
    // Backward tables are compared as well as forward ones, so a link stored in one direction only
    // is caught.
    for (unsigned a = 1; a <= n; ++a) {
      const int l = static_cast<int>(a);
      ASSERT_EQ(t0c::rel(l).to_set(), ref.rel[a]) << "round " << round;
      ASSERT_EQ(t0c::rel(-l).to_set(), ref.reln[a]);
      ASSERT_EQ(t0c::rev_rel(l).to_set(), ref.rev[a]);
      ASSERT_EQ(t0c::rev_rel(-l).to_set(), ref.revn[a]);
    }
  }
}

// Obs-relevance exactly as the passes read: every set in place, every
// clause scanned, every relevant literal looked at.
std::map<int, Lits> reference_obs(unsigned n) {
  // Reads t0c::rel, so calc_relevant must have run on the loaded problem first.
  std::map<int, Lits> obs;
  auto observables_in_rel = [](int c) {
    Lits out;
    for (int j : t0c::rel(c).to_set())
      if (atoms_observable.count(std::abs(j))) out.insert(j);
    return out;
  };
  auto seed = [&](const Lits& d) {
    // The union is completed before it is handed out, so a member that reaches no observable still
    // gets what the others reach.
    Lits found;
    for (int c : d)
      for (int j : observables_in_rel(c)) found.insert(j);
    for (int c : d) obs[c].insert(found.begin(), found.end());
  };
  for (const ClauseView d : disj) seed(d.to_set());
  for (int a : simple_unknown) seed({a, -a});
  for (bool changed = true; changed;) {
    changed = false;
    for (unsigned a = 1; a <= n; ++a) {
      const int l = static_cast<int>(a);
      Lits& o = obs[l];
      // Only sets that were seeded grow. Size counts literals, so with two observable atoms {-3,
      // 3} already stops growing.
      if (o.empty() || o.size() == atoms_observable.size()) continue;
      for (const ClauseView view : disj) {
        const Lits d = view.to_set();
        // A clause holding l itself has already given l its observables during seeding.
        if (d.count(l)) continue;
        bool produced = false;
        for (int l2 : d) {
          bool reaches = false;
          // l2 qualifies when it reaches some t whose set already holds l. The count test avoids
          // creating empty entries in the map.
          for (int t : t0c::rel(l2).to_set()) reaches = reaches || (obs.count(t) && obs[t].count(l));
          if (!reaches) continue;
          for (int c : d)
            if (c != l2)
              for (int j : observables_in_rel(c)) {
                // Set even if j was already present, so the scan stops at the first clause that
                // offers anything, while only a new literal asks for another sweep.
                produced = true;
                changed = o.insert(j).second || changed;
              }
        }
        if (produced) break;
      }
    }
  }
  return obs;
}

TEST_F(Relevance, ObservationRelevanceAsThePlainPasses) {
  std::mt19937 gen(11);
  for (int round = 0; round < 60; ++round) {
    const unsigned n = 6 + gen() % 40;
    auto lit = [&] { return static_cast<int>(1 + gen() % n) * (gen() % 2 ? 1 : -1); };
    std::vector<When> rules;
    for (unsigned i = 0, count = gen() % n; i < count; ++i) rules.push_back(rule({lit()}, {lit()}));
    std::vector<Lits> clauses;
    for (unsigned i = 0, count = gen() % (3 * n); i < count; ++i) {
      Lits d{lit(), lit()};
      if (gen() % 3 == 0) d.insert(lit());
      bool tautology = false;
      for (int x : d) tautology = tautology || d.count(-x);
      // Drops clauses that hold a literal and its negation, and those where equal draws collapsed
      // to a single literal.
      if (!tautology && d.size() > 1) clauses.push_back(d);
    }
    load(n, rules, clauses);
    // load leaves these two sets alone, so the previous round's choices must be removed here.
    atoms_observable.clear();
    simple_unknown.clear();
    for (unsigned a = 1; a <= n; ++a) {
      if (gen() % 4 == 0) atoms_observable.insert(static_cast<int>(a));
      if (gen() % 6 == 0) simple_unknown.insert(static_cast<int>(a));
    }
    testing::internal::CaptureStdout();
    t0c::calc_relevant();
    t0c::calc_relevant_obs();
    testing::internal::GetCapturedStdout();
    std::map<int, Lits> ref = reference_obs(n);
    // Indexing the map yields an empty set for a literal it never recorded, so literals without
    // observables are checked too.
    for (unsigned a = 1; a <= n; ++a)
      for (int l : {static_cast<int>(a), -static_cast<int>(a)}) ASSERT_EQ(t0c::rel_obs(l).to_set(), ref[l]) << "round " << round << " literal " << l;
  }
  atoms_observable.clear();
  simple_unknown.clear();
}

}  // namespace
