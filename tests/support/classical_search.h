// A small classical planner for checking kovrin's output: a reader for the
// parameter-free PDDL kovrin writes and a breadth-first search over it.
//
// Semantics: closed world; an action applies when its precondition holds;
// every `when` condition is evaluated in the state before the action; the
// next state is (state minus deletes) plus adds, so an atom both added and
// deleted by one action ends up true.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Atoms are dense numbers from 0 into ClassicalProblem::atoms.
struct ClassicalWhen {
  std::vector<int> pos, neg;  // condition literals
  std::vector<int> add, del;
};

struct ClassicalAction {
  std::string name;           // as written (case kept)
  std::vector<int> pre_pos, pre_neg;
  std::vector<int> add, del;  // unconditional effects
  std::vector<ClassicalWhen> whens;
};

struct ClassicalProblem {
  std::string domain_name, problem_name;
  std::vector<std::string> atoms;              // lower-cased names
  std::unordered_map<std::string, int> atom_index;
  std::vector<ClassicalAction> actions;
  std::vector<int> init;                       // true atoms; all others false
  std::vector<int> goal_pos, goal_neg;
};

struct ClassicalParse {
  std::optional<ClassicalProblem> problem;
  std::string error;  // "file:line: message" when problem is empty
};

// Reads a domain and a problem. Atoms must be declared in :predicates.
ClassicalParse parse_classical_files(const std::string& domain_path, const std::string& problem_path);
// The same from texts; the names are used in error messages.
ClassicalParse parse_classical(const std::string& domain_text, const std::string& problem_text,
                               const std::string& domain_name = "domain", const std::string& problem_name = "problem");

enum class SearchStatus { Solved, NoPlan, LimitHit };

struct SearchResult {
  SearchStatus status = SearchStatus::NoPlan;
  std::vector<std::string> plan;  // action names of a shortest plan when Solved
  size_t states = 0;              // distinct states stored
  size_t expanded = 0;
};

// Breadth-first search; gives up (LimitHit) once more than `max_states`
// distinct states would be stored.
SearchResult bfs_search(const ClassicalProblem& p, size_t max_states);
// A shortest plan, or nullopt when there is none or the limit was hit.
std::optional<std::vector<std::string>> bfs(const ClassicalProblem& p, size_t max_states);

struct PlanCheck {
  bool ok = false;
  std::string message;  // what failed, empty when ok
};

// Replays `plan` (action names, compared case-insensitively) from the initial
// state: every step must name an action whose precondition holds, and the
// goal must hold at the end.
PlanCheck check_plan(const ClassicalProblem& p, const std::vector<std::string>& plan);
