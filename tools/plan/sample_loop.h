// Complete conformant planning by sampling initial states: plan classically
// for a sample S of initial states (the copies task of copy_task.h), look
// with the SAT check of kovrin-validate for an initial state in which the
// plan fails, add it to S, repeat until the check finds none. Sound (every
// plan returned passed the check) and complete: a plan for all initial
// states is one for S, so when the search exhausts the task of S no
// conformant plan exists, and S is the certificate of that.
//
// S starts with the initial state in which the empty plan fails (so a
// problem whose goal holds initially everywhere needs no search). Between
// rounds the last plan is the search's hint (search.h): most of it usually
// still applies and only the new state's needs are left to find.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "validate/ground_model.h"
#include "validate/plan_check.h"

struct SampleOptions {
  double time_limit_seconds = 1800;
  size_t memory_limit_bytes = size_t{16} << 30;  // for each round's search
  std::ostream* progress = nullptr;               // a line per round when set
};

struct SampleResult {
  enum Status {
    kPlan,            // plan is valid in every initial state (checked)
    kNoPlan,          // no conformant plan exists: none for `sample`
    kNoInitialState,  // the initial situation allows no state
    kTimeLimit,
    kMemoryLimit,
  };
  Status status = kTimeLimit;
  std::vector<int> plan;              // positions in GroundModel::actions
  std::vector<InitialState> sample;   // S at the end
  size_t rounds = 0;                  // searches run
  uint64_t expanded = 0;              // over all rounds
  double build_seconds = 0, search_seconds = 0, check_seconds = 0;
  size_t atoms = 0, actions = 0;      // of the last copies task
};

SampleResult sample_plan(const GroundModel& m, const SampleOptions& options);

// The plan as kovrin-validate's check reads it.
Plan plan_of_actions(const GroundModel& m, const std::vector<int>& actions);

// The certificate of a problem without a conformant plan: the sampled
// initial states, a line each.
std::string certificate_text(const GroundModel& m, const std::vector<InitialState>& sample);
