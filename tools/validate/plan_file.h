// Sequential plans as classical planners write them: one step a line,
// "(name)" or "(schema arg ...)", optionally numbered ("0: (name)") and
// followed by its cost ("(name) [1]"); ";" comment lines and empty lines
// ignored.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "ground_model.h"

struct PlanStep {
  int line = 0;
  std::string text;  // upper case, the words separated by one blank
  int action = -1;   // position in GroundModel::actions, -1 for a translation step
  size_t number = 0; // 1, 2, ... among the steps of the original problem
};

struct Plan {
  std::vector<PlanStep> steps;  // every step of the file, in order
  size_t kept = 0;              // steps that are actions of the original problem
  size_t dropped = 0;           // translation steps
};

// Reads and maps a plan. A line that is no step, or a step that names no
// action of the problem nor of the translation, throws BadInput with
// "PLAN:LINE: ..."; so does a plan with more than `max_steps` steps of the
// problem (0: no limit).
Plan read_plan(const std::string& path, const GroundModel& model, size_t max_steps);
