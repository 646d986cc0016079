// kovrin-plan on contingent problems: the policy it prints, writes, draws
// and simulates. Every policy it gives is also run by this test's own brute
// force in every initial state the problem allows (support/conformant_sim.h
// for the initial states and the actions; observations read the current
// value of their atom), and checked by kovrin-validate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#ifdef KOVRIN_TEST_JSON
#include <nlohmann/json.hpp>
#endif

#include "support/conformant_sim.h"
#include "support/run_kovrin.h"

namespace {

std::string pfix(const std::string& name) { return fixture("policy/" + name + ".pddl"); }

KovrinRun plan(std::vector<std::string> options, const std::string& domain, const std::string& problem) {
  options.push_back(domain);
  options.push_back(problem);
  return run_program(KOVRIN_PLAN_BINARY, options);
}

// "(Move P1 p2)", "MOVE_P1_P2" -> "MOVE_P1_P2".
std::string key(const std::string& s) {
  std::string k;
  for (char c : s) {
    if (c == '(' || c == ')') continue;
    k += c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  while (!k.empty() && k.back() == '_') k.pop_back();
  return k;
}

#ifdef KOVRIN_TEST_JSON
// Runs the policy file in every initial state. `observation_prec`: the
// preconditions of the observations, by name, as atoms that must be true
// (the simulator of the support folder does not load observations).
// Returns "" when the goal is reached everywhere, else the first failure.
std::string brute_force(const std::string& domain, const std::string& problem, const std::string& policy_path,
                        const std::map<std::string, std::vector<std::string>>& observation_prec = {},
                        bool negative_preconditions = false) {
  ConformantLoad load = load_conformant(domain, problem, negative_preconditions);
  if (!load.problem) return "load: " + load.error;
  const ConformantProblem& p = *load.problem;
  std::map<std::string, int> atom;
  for (size_t a = 0; a < p.atoms.size(); ++a) atom[key(p.atoms[a])] = static_cast<int>(a);
  std::map<std::string, size_t> action;
  for (size_t i = 1; i < p.actions.size(); ++i) action[key(p.actions[i].original)] = i;
  const nlohmann::json doc = nlohmann::json::parse(read_file(policy_path));
  std::map<long long, nlohmann::json> node;
  for (const auto& n : doc["nodes"]) node[n["id"].get<long long>()] = n;
  InitialStates init = initial_states(p);
  if (!init.error.empty()) return init.error;
  for (SimState s : init.states) {
    const std::string where = " in initial state " + describe_state(p, s);
    long long v = doc["root"].get<long long>();
    for (size_t steps = 0;; ++steps) {
      if (steps > node.size()) return "a cycle" + where;
      const nlohmann::json& n = node.at(v);
      if (n.contains("goal")) {
        for (int g : p.goal_literals)
          if (!holds(s, g)) return "goal fails at leaf " + std::to_string(v) + where;
        break;
      }
      if (n.contains("action")) {
        const auto it = action.find(key(n["action"].get<std::string>()));
        if (it == action.end()) return "unknown action " + n["action"].get<std::string>();
        const auto& a = p.actions[it->second];
        for (int l : a.prec)
          if (!holds(s, l)) return "precondition fails at node " + std::to_string(v) + where;
        SimState next = s;
        std::vector<int> adds;
        auto effect = [&](const std::vector<int>& eff) {
          for (int e : eff) {
            if (e > 0) adds.push_back(e);
            else next[static_cast<size_t>(-e) / 64] &= ~(uint64_t{1} << (-e % 64));
          }
        };
        effect(a.eff);
        for (const auto& w : a.conds) {
          bool on = true;
          for (int c : w.prec) on = on && holds(s, c);
          if (on) effect(w.eff);
        }
        for (int e : adds) next[static_cast<size_t>(e) / 64] |= uint64_t{1} << (e % 64);
        s = next;
        v = n["next"].get<long long>();
        continue;
      }
      const std::string obs = key(n["observe"].get<std::string>());
      if (auto it = observation_prec.find(obs); it != observation_prec.end())
        for (const std::string& pre : it->second)
          if (!holds(s, atom.at(key(pre)))) return "observation precondition fails at node " + std::to_string(v) + where;
      const auto at = atom.find(key(n["atom"].get<std::string>()));
      if (at == atom.end()) return "unknown atom " + n["atom"].get<std::string>();
      const nlohmann::json& next = n[holds(s, at->second) ? "if_true" : "if_false"];
      if (next.is_null()) return "no branch at node " + std::to_string(v) + where;
      v = next.get<long long>();
    }
  }
  return "";
}
#endif

// Two initial states: door a open, or door b open. Only looking tells
// which, so the policy must look first and go through the open door; by
// hand this is the only policy without needless steps.
TEST(Policies, TwoDoorsPrintedAsATree) {
  const std::string json = temp_file("", ".json");
  std::vector<std::string> options;
#ifdef KOVRIN_TEST_JSON
  options = {"--policy-json", json};
#endif
  KovrinRun r = plan(options, pfix("doors-d"), pfix("doors-p"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "(look)\n"
            "if (open-a):\n"
            "  (go-a)\n"
            "  done\n"
            "else:\n"
            "  (go-b)\n"
            "  done\n");
  EXPECT_NE(r.err.find("policy of 4 nodes: 2 steps, 1 observations, 2 leaves, depth 2; valid on every branch"),
            std::string::npos)
      << r.err;
#ifdef KOVRIN_TEST_JSON
  EXPECT_EQ(brute_force(pfix("doors-d"), pfix("doors-p"), json), "");
  KovrinRun v = run_program(KOVRIN_VALIDATE_BINARY, {pfix("doors-d"), pfix("doors-p"), json});
  EXPECT_EQ(v.status, 0) << v.out << v.err;
#endif
}

// One lamp of two is on; each branch switches its own off, and then both
// are in the one state where no lamp is on: the policy leaves from one
// shared node, printed once with a label and drawn once (by hand).
TEST(Policies, BranchesThatMeetShareANode) {
  const std::string json = temp_file("", ".json"), dot_file = temp_file("", ".dot");
  std::vector<std::string> options{"--dot", dot_file};
#ifdef KOVRIN_TEST_JSON
  options.insert(options.end(), {"--policy-json", json});
#endif
  KovrinRun r = plan(options, pfix("switches-d"), pfix("switches-p"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "(look)\n"
            "if (on-a):\n"
            "  (switch-a)\n"
            "  [1]:\n"
            "  (leave)\n"
            "  done\n"
            "else:\n"
            "  (switch-b)\n"
            "  continue at [1]\n");
  EXPECT_NE(r.err.find("policy of 5 nodes: 3 steps, 1 observations, 2 leaves, depth 3;"), std::string::npos) << r.err;
  const std::string dot = read_file(dot_file);
  size_t leave = 0;
  for (size_t at = dot.find("(leave)"); at != std::string::npos; at = dot.find("(leave)", at + 1)) ++leave;
  EXPECT_EQ(leave, 1u) << dot;
#ifdef KOVRIN_TEST_JSON
  EXPECT_EQ(brute_force(pfix("switches-d"), pfix("switches-p"), json, {}, true), "");
#endif
}

// Larger policies, checked by the brute force: medpks (eleven illnesses,
// the stain shows which one, each needs its own medicine; observations
// need (ndead)); the probe (looking needs (q), which prep gives); doors p2
// of the benchmarks (the way to the goal is open from the start).
TEST(Policies, EveryBranchReachesTheGoalByBruteForce) {
#ifndef KOVRIN_TEST_JSON
  GTEST_SKIP() << "no JSON library: the policy file is not written";
#else
  struct Case {
    std::string domain, problem;
    std::map<std::string, std::vector<std::string>> observation_prec;
    size_t min_observations;  // at least, by hand
  };
  const std::vector<Case> cases = {
      // Eleven illnesses, ten told apart by the stain: at least ten
      // observation nodes on the way to tell them all.
      {pfix("medpks-d"), pfix("medpks-p"), {{"INSPECT-STAIN_S0", {"ndead"}}, {"INSPECT-STAIN_S1", {"ndead"}},
        {"INSPECT-STAIN_S2", {"ndead"}}, {"INSPECT-STAIN_S3", {"ndead"}}, {"INSPECT-STAIN_S4", {"ndead"}},
        {"INSPECT-STAIN_S5", {"ndead"}}, {"INSPECT-STAIN_S6", {"ndead"}}, {"INSPECT-STAIN_S7", {"ndead"}},
        {"INSPECT-STAIN_S8", {"ndead"}}, {"INSPECT-STAIN_S9", {"ndead"}}, {"INSPECT-STAIN_S10", {"ndead"}}}, 10},
      {fixture("contingent/probe-domain.pddl"), fixture("contingent/probe-problem.pddl"), {{"LOOK", {"q"}}}, 0},
      {pfix("grid-doors-d"), pfix("grid-doors-p"), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string json = temp_file("", ".json");
    KovrinRun r = plan({"--policy-json", json}, c.domain, c.problem);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(brute_force(c.domain, c.problem, json, c.observation_prec), "");
    const nlohmann::json doc = nlohmann::json::parse(read_file(json));
    size_t observations = 0;
    for (const auto& n : doc["nodes"]) observations += n.contains("observe");
    EXPECT_GE(observations, c.min_observations);
    KovrinRun v = run_program(KOVRIN_VALIDATE_BINARY, {c.domain, c.problem, json});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
  }
#endif
}

// The drawing: a diamond for the look, its two edges labelled as the tree
// reads ("if (open-a)", "else"), a box per door, one goal; dot parses it.
TEST(Policies, DrawingRendersWithDot) {
  const std::string dot_file = temp_file("", ".dot");
  KovrinRun r = plan({"--dot", dot_file}, pfix("doors-d"), pfix("doors-p"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dot = read_file(dot_file);
  EXPECT_NE(dot.find("[shape=diamond, label=\"(look)\\n(open-a)?\"]"), std::string::npos) << dot;
  EXPECT_NE(dot.find("[label=\"if (open-a)\"]"), std::string::npos) << dot;
  EXPECT_NE(dot.find("[label=\"else\"]"), std::string::npos) << dot;
  EXPECT_NE(dot.find("label=\"(go-a)\\l\""), std::string::npos) << dot;
  EXPECT_NE(dot.find("label=\"(go-b)\\l\""), std::string::npos) << dot;
  // Four shapes (the look, two boxes, the goal) and four edges (two from the
  // look, one from each box to the goal).
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = dot.find(what); at != std::string::npos; at = dot.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("[shape="), 4) << dot;
  EXPECT_EQ(count(" -> "), 4) << dot;
  if (std::string(KOVRIN_DOT_BINARY).empty()) GTEST_SKIP() << "Graphviz's dot not found: the drawing is not rendered";
  const std::string png = temp_file("", ".png");
  KovrinRun d = run_program(KOVRIN_DOT_BINARY, {"-Tpng", "-o", png, dot_file});
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
}

// Simulation from a given state and from drawn ones. Door b open: look
// says a is shut, go through b (by hand).
TEST(Policies, SimulatesOneInitialState) {
  KovrinRun r = plan({"--initial-state", "(open-b)"}, pfix("doors-d"), pfix("doors-p"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nsimulation from initial state: true: (open-b); false: (open-a)\n"
                       "  1: (look) gives (not (open-a))\n"
                       "  2: (go-b)\n"
                       "  goal reached after 2 steps\n"),
            std::string::npos)
      << r.out;
  // Drawn at random: one of the two states, each run to the goal.
  for (const char* seed : {"1", "2", "3"}) {
    KovrinRun s = plan({"--simulate", "--seed", seed}, pfix("doors-d"), pfix("doors-p"));
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(has_line(s.out, "  goal reached after 2 steps")) << s.out;
  }
}

TEST(Policies, BadInput) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      // oneof: not both doors open.
      {{"--initial-state", "(open-a) (open-b)"}, "the initial situation does not allow this state"},
      {{"--initial-state", "(open-c)"}, "(open-c) is no atom of the problem"},
      {{"--initial-state", "open-a"}, "expected \"(\""},
      {{"--seed", "x"}, "--seed needs a positive number"},
      {{"--translation", "-t0"}, "this one has :observe actions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    KovrinRun r = plan(c.args, pfix("doors-d"), pfix("doors-p"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  KovrinRun r = plan({"--dot", temp_file("", ".dot"), "--translation", "-t0"}, fixture("plan/parcels/domain.pddl"),
                     fixture("plan/parcels/problem.pddl"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("do not go with --policy-json"), std::string::npos) << r.err;
}

// A conformant problem asked for a policy gets one branch: the bomb is in
// one of three parcels, so all three are dunked (by hand), in some order.
TEST(Policies, ConformantProblemGetsOneBranch) {
  KovrinRun r = plan({"--dot", temp_file("", ".dot")}, fixture("plan/parcels/domain.pddl"),
                     fixture("plan/parcels/problem.pddl"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> steps = lines_of(r.out);
  ASSERT_EQ(steps.size(), 4u) << r.out;
  EXPECT_EQ(steps[3], "done");
  steps.pop_back();
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(steps, (std::vector<std::string>{"(dunk a)", "(dunk b)", "(dunk c)"})) << r.out;
}

}  // namespace
