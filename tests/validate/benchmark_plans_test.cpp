// Plans of the tag translation, found breadth-first on kovrin's -t0 output,
// validate against the original problem; the same plans with one step
// removed or two neighbouring steps swapped get the verdict that running
// them in every initial state one by one gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/classical_search.h"
#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

// Plan steps and the original problem's action names are compared only after this folding, so a
// difference in letter case never makes a step look foreign. The cast to unsigned char is needed
// because std::toupper is undefined for negative char values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

KovrinRun validate(const std::string& domain, const std::string& problem, const std::vector<std::string>& plan) {
  std::string text = "; found on the -t0 output\n";
  for (const std::string& step : plan) text += "(" + step + ")\n";
  return run_program(KOVRIN_VALIDATE_BINARY, {domain, problem, temp_file(text, ".plan")});
}

// The plan's variants: each step of the original problem removed, and each
// two neighbouring steps of it with different names swapped (translation
// steps stay where they are).
std::vector<std::vector<std::string>> variants(const std::vector<std::string>& plan, const std::set<std::string>& ground) {
  // Indices into the plan, not names, so the same action used twice keeps two entries. A step
  // missing from ground counts as a translation step and is neither removed nor swapped.
  std::vector<size_t> kept;
  for (size_t i = 0; i < plan.size(); ++i)
    if (ground.count(upper(plan[i]))) kept.push_back(i);
  std::vector<std::vector<std::string>> out;
  // Neighbours are neighbours in kept, whatever lies between them in the plan. For A, merge, B
  // with kept = {0, 2} this gives merge B, then B merge A, then A merge.
  for (size_t k = 0; k < kept.size(); ++k) {
    out.push_back(plan);
    out.back().erase(out.back().begin() + static_cast<long>(kept[k]));
    // Swapping two equal steps would only give the unchanged plan back.
    if (k + 1 < kept.size() && upper(plan[kept[k]]) != upper(plan[kept[k + 1]])) {
      out.push_back(plan);
      std::swap(out.back()[kept[k]], out.back()[kept[k + 1]]);
    }
  }
  return out;
}

TEST(BenchmarkPlans, FoundPlansValidateAndVariantsAgreeWithEnumeration) {
  SKIP_WITHOUT_BENCHMARKS();
  const std::pair<const char*, const char*> cases[] = {
      {"conformant-pb/coins/domain.pddl", "conformant-pb/coins/p01.pddl"},
      {"conformant-pond/coins/domain.pddl", "conformant-pond/coins/p01.pddl"},
      {"conformant-pb/dispose/domain.pddl", "conformant-pb/dispose/p02_01.pddl"},
      {"conformant-pb/uts-k/domain.pddl", "conformant-pb/uts-k/k01.pddl"},
      {"conformant-pb/uts-r/domain.pddl", "conformant-pb/uts-r/r01.pddl"},
      {"conformant-pb/bt/domain.pddl", "conformant-pb/bt/p002.pddl"},
      {"conformant-pb/safe/domain.pddl", "conformant-pb/safe/p5.pddl"},
      {"conformant-pb/cube-center/d3-2.pddl", "conformant-pb/cube-center/p3-2.pddl"},
      {"conformant-pb/look-and-grab/d2-1-1.pddl", "conformant-pb/look-and-grab/p2-1-1.pddl"},
  };
  // Summed over all problems, since a single problem may yield variants of one verdict only.
  size_t rejected = 0, accepted = 0;
  for (const auto& [dn, pn] : cases) {
    const std::string d = benchmark(dn), p = benchmark(pn);
    SCOPED_TRACE(p);
    KovrinRun kovrin = run_kovrin({"-t0", d, p});
    ASSERT_EQ(kovrin.status, 0) << kovrin.err;
    ClassicalParse classical = parse_classical(kovrin.files["new-d.pddl"], kovrin.files["new-p.pddl"]);
    ASSERT_TRUE(classical.problem) << classical.error;
    // Running into the limit of 300000 fails the test instead of skipping the problem, as
    // everything below needs a plan.
    SearchResult search = bfs_search(*classical.problem, 300000);
    ASSERT_EQ(search.status, SearchStatus::Solved);
    ConformantLoad original = load_conformant(d, p);
    ASSERT_TRUE(original.problem) << original.error;
    std::set<std::string> ground;
    // The loop starts at 1, so the name of action 0 stays out of the set.
    for (size_t i = 1; i < original.problem->actions.size(); ++i) ground.insert(upper(original.problem->actions[i].name));

    // The simulator must accept the found plan first; its count of skipped steps then predicts the
    // validator's message. A plan of 7 steps with 2 skipped must be reported as 5 steps with 2
    // dropped.
    SimResult sim = simulate(*original.problem, search.plan);
    ASSERT_TRUE(sim.ok) << sim.message;
    KovrinRun v = validate(d, p, search.plan);
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    const size_t steps = search.plan.size() - sim.skipped_steps;
    EXPECT_NE(v.out.find("Plan valid: " + std::to_string(steps) + " steps (" + std::to_string(sim.skipped_steps) +
                         " translation steps dropped), goal reached in every initial state\n"),
              std::string::npos)
        << v.out;

    for (const std::vector<std::string>& plan : variants(search.plan, ground)) {
      SimResult expected = simulate(*original.problem, plan);
      // A simulation that fails without having checked a state gives no verdict to compare with,
      // so it stops the test.
      ASSERT_TRUE(expected.ok || expected.states_checked > 0) << expected.message;
      KovrinRun got = validate(d, p, plan);
      // Demanding exactly 1 keeps a run that stops for another reason, with another status, from
      // passing as a rejected plan.
      EXPECT_EQ(got.status, expected.ok ? 0 : 1) << got.out << got.err << "enumeration: " << expected.message;
      ++(expected.ok ? accepted : rejected);
    }
  }
  // The variants must exercise both verdicts.
  EXPECT_GT(rejected, 0u);
  EXPECT_GT(accepted, 0u);
}

}  // namespace
