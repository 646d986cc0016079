// Heuristic search for a plan of a Task.
//
// Gbfs: greedy best-first search with deferred evaluation under FF (or hadd,
// hmax). A state is evaluated when it is taken from the open list, not when
// generated; its successors enter the open lists keyed by its own value, the
// ones by helpful actions first and also into a second list that alternates
// with the first and is boosted whenever a better value is reached. No state
// is expanded twice, and states whose goal is unreachable in the relaxation
// are pruned, which is safe: an empty open list proves the goal unreachable.
//
// EhcThenGbfs: enforced hill-climbing over helpful actions first (breadth
// first from the current state until a state of lower value appears); if it
// gets stuck, Gbfs starts over from the initial state, within what is left
// of the time limit. On kovrin's translations of the conformant benchmarks
// Gbfs alone solved more within a few seconds, so it is the default.
//
// Memory: a stored state costs its packed words plus 19 to 31 bytes (table
// slots, parent, action); an open entry 8 bytes. These, and the tables the
// search builds from the task, are counted against the memory limit; an
// allocation that fails also ends the search with MemoryLimit. An evaluation
// costs up to one visit of every literal of the rules the goal may need (see
// relaxation.h); generating a successor a copy of the state and a check of
// each rule of the action.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "search/relaxation.h"
#include "search/task.h"

namespace search {

enum class Algorithm { Gbfs, EhcThenGbfs };

enum class Status {
  Solved,       // plan reaches the goal
  Exhausted,    // every reachable state seen: the task has no plan
  TimeLimit,
  MemoryLimit,
};

const char* status_name(Status s);

struct SearchOptions {
  Algorithm algorithm = Algorithm::Gbfs;
  // FF gives helpful actions; with Add or Max there are none, so the
  // preferred list stays empty and hill-climbing gives up at once.
  RelaxedKind heuristic = RelaxedKind::FF;
  double time_limit_seconds = 1800;
  size_t memory_limit_bytes = size_t{20} << 30;
  std::ostream* progress = nullptr;  // a line per progress_interval_seconds when set
  double progress_interval_seconds = 1;
  int64_t preferred_boost = 1000;
  // A plan to try first (Gbfs only), e.g. the plan of a similar task: the
  // search follows it from the initial state as far as its steps apply,
  // expanding every state on the way before anything else is popped, so
  // that it goes on from the best of them; the rest of the search is as
  // without it. Steps that are no action of the task end the walk.
  std::vector<uint32_t> hint;
};

struct SearchStatistics {
  uint64_t expanded = 0;
  uint64_t evaluated = 0;
  uint64_t generated = 0;  // successor states made (duplicates included)
  uint64_t stored = 0;     // distinct states stored, over all phases
  int64_t best_h = -1;     // least heuristic value met; -1 before any
  double seconds = 0;
  size_t peak_bytes = 0;   // of the counted structures
  bool ehc_failed = false;
};

struct SearchResult {
  Status status = Status::Exhausted;
  std::vector<uint32_t> plan;  // action numbers, when Solved
  int64_t plan_cost = 0;
  SearchStatistics stats;
};

// Never throws: running out of memory gives MemoryLimit.
SearchResult solve(const Task& task, const SearchOptions& options = {});

}  // namespace search
