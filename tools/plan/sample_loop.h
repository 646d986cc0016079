// Complete conformant planning by sampling initial states: plan classically
// for a sample S of initial states (the copies task of copy_task.h), look
// with the SAT check of kovrin-validate for an initial state in which the
// plan fails, add it to S, repeat until the check finds none. Sound (every
// plan returned passed the check) and complete: a plan for all initial
// states is one for S, so when the search exhausts the task of S no
// conformant plan exists, and S is the certificate of that. (Except where
// the front end split a disjunctive precondition into one action per
// disjunct, seen as actions of one name: then exhaustion proves nothing.)
//
// S starts with the initial state in which the empty plan fails (so a
// problem whose goal holds initially everywhere needs no search). Between
// rounds the last plan is the search's hint (search.h): most of it usually
// still applies and only the new state's needs are left to find (blocks b4:
// 0.27 s with it, over 60 s without; raos-keys p3 0.09 s against 14 s;
// or-push-to p4-4 2 s against over 60 s). The copies task itself is built
// anew each round: that is linear in its size and a small part of a round
// (new-dispose p7-5: 0.45 s of 7.4 s over 103 rounds), while a task
// extended in place would need the search's tables rebuilt all the same.
//
// Runs in the calling process; the time limit holds for the searches (the
// SAT checks and task builds between them are not interrupted), the memory
// limit for each search's tables.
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
  // A line per round when set, from the first round that ends after
  // quiet_seconds on, and the search's own progress lines.
  std::ostream* progress = nullptr;
  double quiet_seconds = 0;
};

struct SampleResult {
  enum Status {
    kPlan,            // plan is valid in every initial state (checked)
    kNoPlan,          // no conformant plan exists: none for `sample`, or the
                      // goal can never hold (GroundModel::goal_never_holds)
    kExhausted,       // no plan for `sample`, but that proves nothing: some
                      // action's precondition is a disjunction, split into
                      // one action per disjunct, and a plan may need the
                      // disjunction to hold by different disjuncts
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
// initial states, a line each (or why the goal can never hold).
std::string certificate_text(const GroundModel& m, const std::vector<InitialState>& sample);
