/*
 * Follows the plan through one Encoder that stands for the possible initial states together. The
 * order of calls matters: a step's precondition is asked before its effects are applied, and the
 * goal only after the last step. The first failure ends the run, and its literals and state are
 * what the text functions put into words.
 */
#include "plan_check.h"

#include "execution_encoder.h"

PlanFailure check_plan(const GroundModel& model, const Plan& plan,
                       const std::function<void(const AddDeleteWarning&)>& warn) {
  PlanFailure failure;
  Encoder enc(model);
  if (!enc.has_initial_state()) {
    failure.kind = PlanFailure::kNoInitialState;
    return failure;
  }
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    if (plan.steps[i].action < 0) continue;
    const GroundAction& a = model.actions[static_cast<size_t>(plan.steps[i].action)];
    // 0 means that no precondition fails; otherwise this is the failing literal, with its sign.
    if (int p = enc.failing_precondition(a.prec)) {
      failure.kind = PlanFailure::kPrecondition;
      failure.step = i;
      failure.literals = {p};
      failure.state = enc.model_state();
      return failure;
    }
    AddDeleteWarning w;
    enc.apply(a, w.atom, w.state);
    if (w.atom) {
      w.step = i;
      warn(w);
    }
  }
  failure.literals = enc.failing_goal();
  if (!failure.literals.empty()) {
    failure.kind = PlanFailure::kGoal;
    failure.step = plan.steps.size();
    failure.state = enc.model_state();
  }
  return failure;
}

std::string literal_text(const GroundModel& m, int l) {
  const std::string& atom = m.atom_text[static_cast<size_t>(l < 0 ? -l : l)];
  if (l >= 0) return atom;
  std::string text = "(not ";
  text += atom;
  text += ')';
  return text;
}

std::string state_text(const GroundModel& m, const InitialState& state) {
  // The state lists open atoms only, so an empty one means that nothing was left open.
  if (state.empty()) return "  initial state: fully known";
  std::string t, f;
  for (int l : state) (l > 0 ? t : f) += " " + m.atom_text[static_cast<size_t>(l > 0 ? l : -l)];
  std::string s = "  initial state:";
  if (!t.empty()) s += " true:" + t + (f.empty() ? "" : ";");
  if (!f.empty()) s += " false:" + f;
  return s;
}
