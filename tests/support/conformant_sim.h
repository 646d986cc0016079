// A simulator of an uncertain planning problem as kovrin's own front end
// grounds it: every initial state the problem allows, and a plan run in each.
//
// The front end and grounding keep their results in process-wide tables and
// grounding has no way to empty its own, so the problem is loaded in a forked
// child that hands a plain copy of the ground model back to this process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Literals are signed instance atom numbers, as in the instance database.
struct GroundWhen {
  std::vector<int> prec, eff;
};

struct GroundAction {
  std::string name;  // the name kovrin gives the action's translation
  // The ground action of the problem it stands for: `name`, or for one of the
  // copies made per disjunct of a precondition, the name they share.
  std::string original;
  std::vector<int> prec, eff;
  std::vector<GroundWhen> conds;
};

struct ConformantProblem {
  std::vector<std::string> atoms;      // by instance number: 0 "ERROR", 1 "FALSE", 2 "FOO", ...
  std::vector<GroundAction> actions;   // position 0 is the placeholder "NO ACTION"
  std::set<int> true_literals;         // known initial literals
  std::set<int> unknown;               // atoms the initial situation leaves open
  std::vector<std::set<int>> oneof;    // exactly one literal of each holds
  std::vector<std::set<int>> disj;     // clauses, including the clause form of the one-of groups
  std::set<int> goal_literals;
  size_t observations = 0;             // ground observations (not simulated)
};

struct ConformantLoad {
  std::optional<ConformantProblem> problem;
  std::string error;   // when problem is empty
  std::string output;  // what the front end printed
};

// Parses, grounds and builds the instance database (default options, or
// with -npre) in a child process.
ConformantLoad load_conformant(const std::string& domain_path, const std::string& problem_path,
                               bool negative_preconditions = false);

// A complete state: bit a is atom a.
using SimState = std::vector<uint64_t>;
bool holds(const SimState& s, int literal);
// The unknown atoms true in s, as "{A B}".
std::string describe_state(const ConformantProblem& p, const SimState& s);

constexpr size_t kDefaultStateCap = size_t{1} << 20;

struct InitialStates {
  std::vector<SimState> states;
  std::string error;  // set when the cap was exceeded or no state exists
};

// Every assignment of the unknown atoms that satisfies all clauses of `disj`
// and exactly one literal of every one-of group; the other atoms are true
// when `true_literals` says so and false otherwise.
InitialStates initial_states(const ConformantProblem& p, size_t cap = kDefaultStateCap);

struct SimResult {
  bool ok = false;
  std::string message;        // the first failure, or a summary when ok
  size_t states_checked = 0;  // initial states run (up to the failing one)
  size_t skipped_steps = 0;   // plan steps that name no ground action
};

// Runs `plan` (action names as kovrin writes them, compared case-insensitively)
// in every initial state. Steps that name no ground action, such as merge_ and
// closure_ actions of the translation, are skipped. Every precondition must
// hold in every state (for a copy made per disjunct, some disjunct of the
// original precondition), and every goal literal at the end. Conditional effects
// are evaluated in the state before the step; deletes apply before adds.
SimResult simulate(const ConformantProblem& p, const std::vector<std::string>& plan, size_t cap = kDefaultStateCap);
