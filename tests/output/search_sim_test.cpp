// The test helpers that check kovrin's translation end to end: the
// breadth-first search over its classical output and the simulator of the
// original uncertain problem. Expected plans and states are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

// Laid out the way kovrin writes files, comments included. set-b needs not c,
// set-a needs b, use turns a into g when b holds and into c otherwise. The
// disabled conditional effect of cheat would reach g in one step.
const char* kTinyDomain = R"((define (domain TINY)
  ;;;; Meaning of tag_*
  ; tag_1 =   B
  ; tag_2 =   -B

  (:predicates
    (A)
    (B)
    (C)
    (G)
    (X)
  )
  (:action SET-B
    :precondition 
      (not (C))
    :effect 
      (B)
  )
  (:action SET-A
    :precondition 
      (B)
    :effect  (and 
      (A)
    )
  )
  (:action USE
    :precondition 
      (A)
    :effect  (and 
      (not (A))
      ; kC -> kL & -k-L     (k_0)
      (when (B) 
        (G) )

      ; support
      (when  (and (not (B)) (A) )
         (and (C) ))

    )
  )
  (:action CHEAT
    :effect  (and 
      (X)
      ; disabled
      ;(when (X) 
        ;(G) )

      ; disabled
      ;(when  <PREC EMPTY>
        ; (G) )

    )
  )
) ; ==================== END domain PDDL
)";

std::string tiny_problem(const std::string& goal) {
  return "(define (problem TINY-1)\n  (:domain TINY)\n  (:init \n    (X) \n    ;Flags X\n"
         "    ;Init Xi//Xi for t0c\n    )\n  (:goal \n    (and \n" +
         goal + "\n)\n\n    )\n  )\n";
}

ClassicalProblem parsed(const std::string& domain, const std::string& problem) {
  ClassicalParse r = parse_classical(domain, problem, "tiny-d", "tiny-p");
  EXPECT_TRUE(r.problem.has_value()) << r.error;
  return r.problem.value_or(ClassicalProblem{});
}

TEST(ClassicalSearch, ShortestPlanIgnoresDisabledConditionalEffects) {
  ClassicalProblem p = parsed(kTinyDomain, tiny_problem("(G)\n(not (A))"));
  ASSERT_EQ(p.atoms.size(), 5u);
  ASSERT_EQ(p.actions.size(), 4u);
  EXPECT_EQ(p.actions[3].whens.size(), 0u);  // CHEAT: only comments
  SearchResult r = bfs_search(p, 1000);
  ASSERT_EQ(r.status, SearchStatus::Solved);
  EXPECT_EQ(r.plan, (std::vector<std::string>{"SET-B", "SET-A", "USE"}));
  EXPECT_EQ(bfs(p, 1000), r.plan);
}

TEST(ClassicalSearch, UnsolvableAndLimit) {
  // c needs USE without b, but USE needs a, a needs b and nothing deletes b.
  // Reachable: x plus {}, {b}, {a b}, {b g} or {a b g}.
  ClassicalProblem p = parsed(kTinyDomain, tiny_problem("(C)"));
  SearchResult r = bfs_search(p, 1000);
  EXPECT_EQ(r.status, SearchStatus::NoPlan);
  EXPECT_EQ(r.states, 5u);
  EXPECT_EQ(bfs_search(p, 5).status, SearchStatus::NoPlan);
  EXPECT_EQ(bfs_search(p, 4).status, SearchStatus::LimitHit);
  EXPECT_EQ(bfs(p, 4), std::nullopt);
}

// Conditional effects read the state before the action, and an atom both
// deleted and added stays true.
TEST(ClassicalSearch, EffectsReadThePreviousStateAndAddsWin) {
  const char* domain = R"((define (domain sw) (:predicates (p) (q))
    (:action swap :effect (and (when (p) (and (not (p)) (q))) (when (q) (and (not (q)) (p)))))
    (:action touch :effect (and (not (p)) (when (p) (p))))))";
  const char* problem = "(define (problem sw1) (:domain sw) (:init (p)) (:goal (and (q) (not (p)))))";
  ClassicalProblem p = parsed(domain, problem);
  SearchResult r = bfs_search(p, 100);
  ASSERT_EQ(r.status, SearchStatus::Solved);
  EXPECT_EQ(r.plan, std::vector<std::string>{"swap"});
  EXPECT_TRUE(check_plan(p, {"touch", "touch", "swap"}).ok);
  EXPECT_FALSE(check_plan(p, {"swap", "swap"}).ok);
}

struct ReplayCase {
  const char* name;
  std::vector<std::string> plan;
  const char* message;  // empty: the plan is valid
};
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class ClassicalReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(ClassicalReplay, ChecksPreconditionsAndGoal) {
  ClassicalProblem p = parsed(kTinyDomain, tiny_problem("(G)\n(not (A))"));
  PlanCheck c = check_plan(p, GetParam().plan);
  EXPECT_EQ(c.ok, std::string(GetParam().message).empty()) << c.message;
  EXPECT_EQ(c.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    ClassicalSearch, ClassicalReplay,
    testing::Values(ReplayCase{"valid", {"SET-B", "SET-A", "USE"}, ""},
                    ReplayCase{"any_case", {"set-b", "Set-A", "use"}, ""},
                    ReplayCase{"precondition", {"SET-A"}, "step 1 (SET-A): precondition (b) is false"},
                    ReplayCase{"goal", {"SET-B", "SET-A"}, "goal (g) is false at the end"},
                    ReplayCase{"negative_goal", {"SET-B", "SET-A", "USE", "SET-A"},
                               "goal (not (a)) is false at the end"},
                    ReplayCase{"disabled_when", {"CHEAT"}, "goal (g) is false at the end"},
                    ReplayCase{"unknown_action", {"SET-B", "FLY"}, "step 2 (FLY): no such action"}),
    [](const testing::TestParamInfo<ReplayCase>& i) { return std::string(i.param.name); });

struct BadInput {
  const char* name;
  std::string domain, problem;
  const char* error;
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class ClassicalParseError : public testing::TestWithParam<BadInput> {};

TEST_P(ClassicalParseError, NamesFileAndLine) {
  ClassicalParse r = parse_classical(GetParam().domain, GetParam().problem, "d.pddl", "p.pddl");
  EXPECT_FALSE(r.problem.has_value());
  EXPECT_EQ(r.error, GetParam().error);
}

const std::string kOkProblem = "(define (problem q) (:domain d) (:init (a)) (:goal (a)))";
INSTANTIATE_TEST_SUITE_P(
    ClassicalSearch, ClassicalParseError,
    testing::Values(
        BadInput{"unclosed", "(define (domain d)\n (:predicates (a))", kOkProblem, "d.pddl:1: '(' not closed"},
        BadInput{"undeclared_atom", "(define (domain d) (:predicates (a)))",
                 "(define (problem q) (:domain d)\n (:init (a)\n (b)) (:goal (a)))", "p.pddl:3: undeclared atom (b)"},
        BadInput{"empty_condition_not_commented",
                 "(define (domain d) (:predicates (a))\n (:action x :effect\n (when  <PREC EMPTY> (a))))", kOkProblem,
                 "d.pddl:3: expected (when CONDITION EFFECT)"},
        BadInput{"parameters", "(define (domain d) (:predicates (a))\n (:action x :parameters (?y) :effect (a)))",
                 kOkProblem, "d.pddl:2: actions with parameters are not supported"},
        BadInput{"other_domain", "(define (domain d) (:predicates (a)))",
                 "(define (problem q)\n (:domain e) (:init) (:goal (a)))", "p.pddl:2: problem is for domain e, not d"}),
    [](const testing::TestParamInfo<BadInput>& i) { return std::string(i.param.name); });

// ---- the simulator ----------------------------------------------------------

// Lamps l1 and l2, exactly one lit; switching off needs power; swap moves the
// light to the other lamp; look needs the lamp lit. Goal: both off.
ConformantProblem lamps() {
  ConformantLoad l = load_conformant(fixture("output/lamps-d.pddl"), fixture("output/lamps-p.pddl"));
  EXPECT_TRUE(l.problem.has_value()) << l.error;
  return l.problem.value_or(ConformantProblem{});
}

TEST(ConformantSim, InitialStatesOfTheOneOf) {
  ConformantProblem p = lamps();
  InitialStates s = initial_states(p);
  ASSERT_EQ(s.error, "");
  std::vector<std::string> seen;
  for (const SimState& st : s.states) seen.push_back(describe_state(p, st));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"{LIT_L1}", "{LIT_L2}"}));
  for (const SimState& st : s.states) {
    EXPECT_TRUE(holds(st, 2));   // FOO
    EXPECT_TRUE(holds(st, -1));  // FALSE
  }
  EXPECT_EQ(initial_states(p, 1).error, "more than 1 initial states");
}

struct SimCase {
  const char* name;
  std::vector<std::string> plan;
  size_t skipped;
  const char* message_part;
  const char* failing_state;  // null: the plan holds in both states; "*": fails in the first
};
void PrintTo(const SimCase& c, std::ostream* os) { *os << c.name; }

class ConformantSimPlans : public testing::TestWithParam<SimCase> {};

TEST_P(ConformantSimPlans, RunsInEveryInitialState) {
  static const ConformantProblem p = lamps();
  const SimCase& c = GetParam();
  SimResult r = simulate(p, c.plan);
  EXPECT_EQ(r.skipped_steps, c.skipped);
  EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
  if (!c.failing_state) {
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.states_checked, 2u);
    return;
  }
  EXPECT_FALSE(r.ok);
  if (std::string(c.failing_state) == "*") {
    EXPECT_EQ(r.states_checked, 1u);
    return;
  }
  // The states come in no promised order: the failing one is first or second.
  EXPECT_TRUE(r.states_checked == 1 || r.states_checked == 2) << r.states_checked;
  const std::string tail = "initial state " + std::to_string(r.states_checked) + " " + c.failing_state;
  EXPECT_TRUE(r.message.ends_with(tail)) << r.message;
}

INSTANTIATE_TEST_SUITE_P(
    ConformantSim, ConformantSimPlans,
    testing::Values(
        SimCase{"both_off", {"switch-off_l1", "switch-off_l2"}, 0, "plan holds in 2 initial states", nullptr},
        SimCase{"one_off", {"SWITCH-OFF_L1"}, 0, "goal not LIT_L2 is false at the end", "{LIT_L2}"},
        // l1 lit: swap lights l2, which the second switch-off clears. Effects
        // applied one after the other would light l1 again.
        SimCase{"swap_between", {"SWITCH-OFF_L2", "SWAP", "SWITCH-OFF_L2"}, 0, "2 initial states", nullptr},
        SimCase{"swap_first", {"SWAP", "SWITCH-OFF_L1"}, 0, "goal not LIT_L2 is false at the end", "{LIT_L1}"},
        SimCase{"no_power", {"CUT-POWER", "SWITCH-OFF_L1", "SWITCH-OFF_L2"}, 0,
                "step 2 (SWITCH-OFF_L1): precondition POWER is false in initial state 1 {", "*"},
        SimCase{"look_unlit", {"LOOK_L1", "SWITCH-OFF_L1", "SWITCH-OFF_L2"}, 0,
                "step 1 (LOOK_L1): precondition LIT_L1 is false", "{LIT_L2}"},
        SimCase{"translation_steps",
                {"merge_lit_l1", "SWITCH-OFF_L1", "closure_3", "SWITCH-OFF_L2", "make_k_x"}, 3,
                "(3 steps skipped)", nullptr}),
    [](const testing::TestParamInfo<SimCase>& i) { return std::string(i.param.name); });

TEST(ConformantSim, LoadsSeveralProblemsInOneProcess) {
  ConformantLoad a = load_conformant(fixture("model/basic-d.pddl"), fixture("model/oneof3-p.pddl"));
  ASSERT_TRUE(a.problem.has_value()) << a.error;
  // FINISH needs a (known) and gives g; b, c, d: one of three.
  EXPECT_EQ(initial_states(*a.problem).states.size(), 3u);
  SimResult r = simulate(*a.problem, {"finish"});
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.states_checked, 3u);
  EXPECT_EQ(lamps().actions.size(), 7u);  // placeholder and six ground actions

  ConformantLoad missing = load_conformant(fixture("model/basic-d.pddl"), fixture("model/no-such-p.pddl"));
  EXPECT_FALSE(missing.problem.has_value());
  EXPECT_NE(missing.error.find("status 255"), std::string::npos) << missing.error;
}

// ---- kovrin's translation, solved and checked -------------------------------

struct RoundTrip {
  SearchResult search;
  SimResult sim;
};

// Translates with default options, solves the translation breadth-first and
// simulates the plan on the original problem.
RoundTrip round_trip(const std::string& domain, const std::string& problem, size_t max_states) {
  RoundTrip t;
  KovrinRun run = run_kovrin({domain, problem});
  EXPECT_EQ(run.status, 0) << run.err;
  ClassicalParse c = parse_classical(run.files["new-d.pddl"], run.files["new-p.pddl"], "new-d.pddl", "new-p.pddl");
  EXPECT_TRUE(c.problem.has_value()) << c.error;
  if (!c.problem) return t;
  t.search = bfs_search(*c.problem, max_states);
  if (t.search.status != SearchStatus::Solved) return t;
  PlanCheck replay = check_plan(*c.problem, t.search.plan);
  EXPECT_TRUE(replay.ok) << replay.message;
  ConformantLoad original = load_conformant(domain, problem);
  EXPECT_TRUE(original.problem.has_value()) << original.error;
  if (original.problem) t.sim = simulate(*original.problem, t.search.plan);
  return t;
}

TEST(SearchSimEndToEnd, LampsPlanHoldsInEveryInitialState) {
  RoundTrip t = round_trip(fixture("output/lamps-d.pddl"), fixture("output/lamps-p.pddl"), 100000);
  ASSERT_EQ(t.search.status, SearchStatus::Solved);
  // Both switch-offs; nothing shorter reaches K not lit for both lamps.
  std::vector<std::string> plan = t.search.plan;
  std::sort(plan.begin(), plan.end());
  EXPECT_EQ(plan, (std::vector<std::string>{"SWITCH-OFF_L1", "SWITCH-OFF_L2"}));
  EXPECT_TRUE(t.sim.ok) << t.sim.message;
  EXPECT_EQ(t.sim.states_checked, 2u);
  EXPECT_EQ(t.sim.skipped_steps, 0u);
}

// Ten one-of pairs (cleaned or not) give 2^10 initial states. The position
// is known, so the basic translation knows where each clean acts: five
// cleans, one move, five cleans.
TEST(SearchSimEndToEnd, CleanerBenchmarkPlanHoldsInEveryInitialState) {
  SKIP_WITHOUT_BENCHMARKS();
  RoundTrip t =
      round_trip(benchmark("conformant-pb/cleaner/d2_5.pddl"), benchmark("conformant-pb/cleaner/p2_5.pddl"), 100000);
  ASSERT_EQ(t.search.status, SearchStatus::Solved);
  EXPECT_EQ(t.search.plan.size(), 11u);
  EXPECT_TRUE(t.sim.ok) << t.sim.message;
  EXPECT_EQ(t.sim.states_checked, 1024u);
  EXPECT_EQ(t.sim.skipped_steps, 0u);
}

}  // namespace
