// kovrin-validate on policies of the two-doors problem, whose verdicts were
// worked out by hand: exactly one of the doors a and b is open; (look) tells
// whether a is, (peek) whether we are out; (go-a) needs a open, (go-b) b
// open; both get us out, the goal. So the two initial states are
// {open-a} and {open-b}, and each failing policy below fails in {open-b}:
// the branch where look says a is shut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_kovrin.h"

namespace {

const std::string kDomain = fixture("policy/doors-d.pddl");
const std::string kProblem = fixture("policy/doors-p.pddl");

std::string policy(const std::string& nodes, const std::string& root = "0") {
  return "{\"format\": \"kovrin-policy\", \"version\": 1, \"root\": " + root + ", \"nodes\": [" + nodes + "]}";
}

const std::string kLook = R"j({"id": 0, "observe": "(look)", "atom": "(open-a)", "if_true": 1, "if_false": )j";
const std::string kGoA = R"j({"id": 1, "action": "(go-a)", "next": 9})j";
const std::string kGoB = R"j({"id": 2, "action": "(go-b)", "next": 9})j";
const std::string kDone = R"j({"id": 9, "goal": true})j";

KovrinRun validate(const std::string& json) {
  return run_program(KOVRIN_VALIDATE_BINARY, {kDomain, kProblem, temp_file(json, ".json")});
}

TEST(PolicyVerdicts, EachFailureWithItsBranchAndInitialState) {
#ifndef KOVRIN_TEST_JSON
  GTEST_SKIP() << "no JSON library: kovrin-validate reads no policies";
#endif
  struct Case {
    const char* what;
    std::string json;
    int status;
    std::string first_line;
  };
  const std::string in_b = "  initial state: true: (open-b); false: (open-a)";
  const std::vector<Case> cases = {
      {"both doors handled", policy(kLook + "2}," + kGoA + "," + kGoB + "," + kDone), 0,
       "Policy valid: 4 nodes (2 steps, 1 observations, 2 leaves), depth 2, goal reached on every branch in every "
       "initial state"},
      // peek first: we are never out before a door, so (out) cannot be
      // observed true and its branch may be missing. Nodes 1 and 2 are
      // shared by nothing; the look sits below the peek.
      {"an outcome that cannot occur needs no branch",
       policy(R"j({"id": 5, "observe": "(peek)", "atom": "(out)", "if_true": null, "if_false": 0},)j" + kLook + "2}," +
                  kGoA + "," + kGoB + "," + kDone,
              "5"),
       0, "Policy valid: 5 nodes (2 steps, 2 observations, 2 leaves), depth 3, goal reached on every branch in every "
          "initial state"},
      // The same peek, then the goal fails where look says a is shut: the
      // branch names both outcomes, the leaf is the third step.
      {"goal failing two observations down",
       policy(R"j({"id": 5, "observe": "(peek)", "atom": "(out)", "if_true": null, "if_false": 0},)j" + kLook + "9}," +
                  kGoA + "," + kDone,
              "5"),
       1, "Policy invalid: branch (peek) gave (not (out)), (look) gave (not (open-a)): leaf at step 3 (node 9): the "
          "goal (out) does not hold"},
      {"missing branch", policy(kLook + "null}," + kGoA + "," + kDone), 1,
       "Policy invalid: step 1 (node 0, (look)): no branch for (not (open-a)), which can occur"},
      {"precondition holding in one outcome only", policy(kLook + "1}," + kGoA + "," + kDone), 1,
       "Policy invalid: branch (look) gave (not (open-a)): step 2 (node 1, (go-a)): precondition (open-a) does not "
       "hold"},
      {"goal reached under one outcome only", policy(kLook + "9}," + kGoA + "," + kDone), 1,
       "Policy invalid: branch (look) gave (not (open-a)): leaf at step 2 (node 9): the goal (out) does not hold"},
      // Without looking, (go-a) fails where b is the open door.
      {"no observation at all", policy(kGoA + "," + kDone, "1"), 1,
       "Policy invalid: step 1 (node 1, (go-a)): precondition (open-a) does not hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KovrinRun r = validate(c.json);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines[0], c.first_line);
    if (c.status == 1) {
      ASSERT_EQ(lines.size(), 2u) << r.out;
      EXPECT_EQ(lines[1], in_b);
    }
  }
}

TEST(PolicyVerdicts, MalformedPolicyFiles) {
#ifndef KOVRIN_TEST_JSON
  GTEST_SKIP() << "no JSON library: kovrin-validate reads no policies";
#endif
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"{\"format\": \"kovrin-policy\", ", "not JSON"},
      {"{}", "not a policy: \"format\" is not \"kovrin-policy\""},
      {R"j({"format": "kovrin-policy", "version": 2, "root": 0, "nodes": []})j", "unknown \"version\""},
      {policy(""), "\"nodes\" is not a non-empty array"},
      {policy("[1]"), "node at position 0 is not an object"},
      {policy(R"j({"action": "(go-a)", "next": 0})j"), "node at position 0 has no integer \"id\""},
      {policy(kDone + "," + kDone, "9"), "node id 9 appears twice"},
      {policy(R"j({"id": 0, "action": "(fly)", "next": 9},)j" + kDone), "node 0: (fly) is no action of the problem"},
      {policy(R"j({"id": 0, "observe": "(go-a)", "atom": "(out)", "if_true": 9, "if_false": 9},)j" + kDone),
       "node 0: (go-a) is no observation of the problem"},
      {policy(kLook + "null}", "0"), "node 0: \"if_true\" names no node"},
      {policy(R"j({"id": 0, "observe": "(look)", "atom": "(out)", "if_true": 9, "if_false": 9},)j" + kDone),
       "node 0: (look) does not observe (out)"},
      {policy(R"j({"id": 0, "action": "(go-a)", "next": "x"},)j" + kDone), "node 0: \"next\" is not a node id"},
      {policy(R"j({"id": 0, "action": "(go-a)", "goal": true})j"), "node 0: needs exactly one of \"action\", \"observe\", \"goal\""},
      {policy(kDone, "7"), "the policy: \"root\" names no node"},
      // go-a then go-b then back to go-a.
      {policy(R"j({"id": 1, "action": "(go-a)", "next": 2}, {"id": 2, "action": "(go-b)", "next": 1})j", "1"),
       "node 1 is reached from itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string path = temp_file(c.json, ".json");
    KovrinRun r = run_program(KOVRIN_VALIDATE_BINARY, {kDomain, kProblem, path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("kovrin-validate: " + path + ": " + c.message), std::string::npos) << r.err;
  }
  // A plan file, not a policy, for a contingent problem.
  KovrinRun r = run_program(KOVRIN_VALIDATE_BINARY, {kDomain, kProblem, temp_file("(look)\n", ".plan")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a contingent problem takes a policy in JSON form"), std::string::npos) << r.err;
}

}  // namespace
