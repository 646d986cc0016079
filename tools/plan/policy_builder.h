// Builds a policy of a contingent problem offline. A belief is a set of
// concrete states (initial states sampled by SAT, progressed along the
// branch). For a belief, the built-in search plans on a task over copies of
// its states (policy_copies.h) with the leader's outcomes; the plan is
// followed up to the first observation that splits the belief, and each
// part gets a policy of its own, planned the same way. A belief met again
// reuses its node, so the policy is a graph. The policy is then checked by
// SAT in every initial state; an initial state where it fails joins the
// sample and the policy is built again (reusing every node whose belief
// comes back), until it passes or time runs out. Before the SAT check a
// batch of fresh initial states is run through the policy state by state,
// which finds most counterexamples at a fraction of the check's cost.
//
// Cost: a search per belief where the policy splits (tasks as large as
// policy_copies.h says), a SAT check per round, and as many rounds as
// counterexamples are needed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "validate/ground_model.h"
#include "validate/policy.h"

struct PolicyBuildOptions {
  double time_limit_seconds = 1800;
  size_t memory_limit_bytes = size_t{16384} << 20;
  size_t first_sample = 8;   // initial states drawn before the first round
  // Fresh initial states run through each round's policy before the SAT
  // check; those it fails join the sample.
  size_t fresh_per_round = 32;
  std::ostream* progress = nullptr;  // a line per round when set
};

struct PolicyBuildResult {
  enum Status { kChecked, kNoPolicy, kTimeLimit, kMemoryLimit, kNoInitialState, kUnsupported };
  Status status = kNoPolicy;
  Policy policy;        // kChecked: valid in every initial state
  std::string why;      // otherwise, in a few words
  size_t rounds = 0;    // build-and-check rounds
  size_t sample = 0;    // initial states planned for
  size_t searches = 0;  // searches run
  double search_seconds = 0, check_seconds = 0;
};

PolicyBuildResult build_policy(const GroundModel& m, const PolicyBuildOptions& options);
