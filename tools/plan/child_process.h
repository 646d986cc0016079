// Child processes with a deadline: each runs in a process group of its own,
// so that at the deadline it goes with everything it started, and it goes
// too when kovrin-plan itself ends.
#pragma once
#include <string>
#include <vector>

struct ChildOutcome {
  bool started = false;  // false: the program could not be run
  bool timed_out = false;
  int status = -1;       // exit status when it exited
  int signal = 0;        // the signal that ended it otherwise
};

// Runs `args` (args[0] a path) in `folder` with standard output and error
// sent to `output` (empty: kept), ending it after `seconds`.
ChildOutcome run_child(const std::vector<std::string>& args, const std::string& folder, const std::string& output,
                       double seconds);
