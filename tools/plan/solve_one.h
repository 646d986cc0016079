// One configuration of kovrin-plan, run in a process of its own: the
// translation with the given flags, then the built-in search on the
// translated task in memory. A process per configuration keeps the
// translation's process-wide tables fresh and its limits apart.
#pragma once
#include <string>
#include <vector>

// Exit statuses of a configuration's process besides those of the
// translation itself (1, 2, 3, 10, 20, 255).
enum SolveStatus : int {
  kSolved = 0,
  kExhausted = 64,    // the translated task has no plan
  kTimeLimit = 65,
  kMemoryLimit = 66,
};

struct SolveRequest {
  // Search the translation in memory, or only write the two files into the
  // working folder for an outside planner.
  bool search = true;
  std::vector<std::string> flags;  // kovrin's options
  std::string domain, problem;
  std::string plan_path;   // the plan, one "(action)" a line, kovrin's names
  std::string stats_path;  // "key value" lines
  std::string trace_path;  // the translation's trace; empty: none
  double time_limit = 0;   // seconds, for translation and search together
  size_t memory_limit = 0; // bytes, for the search's tables
};

// The arguments that make kovrin-plan run one configuration, and back.
std::vector<std::string> solve_one_arguments(const SolveRequest& r);
bool is_solve_one_call(int argc, char** argv);
// Runs the configuration; returns the process's exit status.
int solve_one_main(int argc, char** argv);
