/*
 * Alternates between check_plan, which supplies a state where the current plan fails, and
 * search::solve, which supplies a plan for the states gathered so far. The sample is kept twice in
 * step: as open literals for the result and as full states for the task builder. Between rounds
 * the plan is held in the model's action positions, because each round's new task numbers its
 * actions afresh.
 */
#include "sample_loop.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "copy_task.h"
#include "search/search.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The hint for a new task: the last plan in its action numbers, cut where a
// step is no longer an action of it.
std::vector<uint32_t> hint_for(const CopyTask& t, const std::vector<int>& plan, size_t model_actions,
                               bool ends_with_goal_action) {
  // Inverts action_of. A negative entry stands for the goal action and goes to the extra last
  // slot: with 5 model actions, slots 0 to 4 are theirs and slot 5 is the goal's. UINT32_MAX marks
  // an action this task lacks.
  std::vector<uint32_t> task_action(model_actions + 1, UINT32_MAX);
  for (size_t a = 0; a < t.action_of.size(); ++a)
    task_action[t.action_of[a] < 0 ? model_actions : static_cast<size_t>(t.action_of[a])] = static_cast<uint32_t>(a);
  std::vector<uint32_t> hint;
  for (int a : plan) {
    // A cut hint goes back without the goal action, which belongs only after the complete plan.
    if (task_action[static_cast<size_t>(a)] == UINT32_MAX) return hint;
    hint.push_back(task_action[static_cast<size_t>(a)]);
  }
  // The plan in model positions has no entry for the goal action, so it is put back here.
  if (ends_with_goal_action && task_action[model_actions] != UINT32_MAX) hint.push_back(task_action[model_actions]);
  return hint;
}

// Whether two actions share a name: the front end splits an action whose
// precondition is a disjunction into one action per disjunct.
bool split_preconditions(const GroundModel& m) {
  // The views point into the model's own strings, which outlive this local set.
  std::unordered_set<std::string_view> names;
  for (const GroundAction& a : m.actions)
    if (!names.insert(a.pddl).second) return true;
  return false;
}

}  // namespace

// Line and step numbers both count from 1, and p.kept ends up as the number of steps. The actions
// must be valid positions in m.actions, as they index it directly.
Plan plan_of_actions(const GroundModel& m, const std::vector<int>& actions) {
  Plan p;
  for (int a : actions) {
    PlanStep s;
    s.line = static_cast<int>(p.steps.size()) + 1;
    s.text = upper_case(m.actions[static_cast<size_t>(a)].pddl);
    s.action = a;
    s.number = ++p.kept;
    p.steps.push_back(std::move(s));
  }
  return p;
}

SampleResult sample_plan(const GroundModel& m, const SampleOptions& o) {
  const Clock::time_point start = Clock::now();
  SampleResult r;
  auto note_check = [&](Clock::time_point t) { r.check_seconds += seconds_since(t); };

  // The front end found that the goal can never hold: no search needed.
  if (!m.goal_never_holds.empty()) {
    r.status = SampleResult::kNoPlan;
    return r;
  }

  // The first state: one in which the empty plan fails.
  Clock::time_point t = Clock::now();
  // The empty plan fails exactly where the goal does not hold yet, so a failure supplies the first
  // state of the sample. The callback discards the check's warnings.
  PlanFailure f = check_plan(m, Plan{}, [](const AddDeleteWarning&) {});
  note_check(t);
  if (f.kind == PlanFailure::kNoInitialState) {
    r.status = SampleResult::kNoInitialState;
    return r;
  }
  // Success here leaves r.plan empty and r.rounds at 0: doing nothing is the plan.
  if (f.kind == PlanFailure::kNone) {
    r.status = SampleResult::kPlan;
    return r;
  }

  std::vector<FullState> states;
  std::vector<int> last_plan;
  try {
    for (;;) {
      r.sample.push_back(f.state);
      states.push_back(full_state(m, f.state));
      // The state is recorded before the clock is read, so a timed-out result still includes the
      // last state found.
      const double left = o.time_limit_seconds - seconds_since(start);
      if (left <= 0) {
        r.status = SampleResult::kTimeLimit;
        return r;
      }

      t = Clock::now();
      const CopyTask task = build_copy_task(m, states);
      r.build_seconds += seconds_since(t);
      r.atoms = task.task.num_atoms();
      r.actions = task.task.num_actions();

      search::SearchOptions so;
      // The time left is computed again because building the task has used some of it. With a
      // limit of 100 s, 40 s gone before the build and 5 s spent in it, the search gets 55 s.
      so.time_limit_seconds = o.time_limit_seconds - seconds_since(start);
      so.memory_limit_bytes = o.memory_limit_bytes;
      so.progress = o.progress;
      so.progress_interval_seconds = 10;
      // In the first round last_plan is empty, so the hint holds at most the goal action.
      so.hint = hint_for(task, last_plan, m.actions.size(), !m.goal_clauses.empty());
      const search::SearchResult sr = search::solve(task.task, so);
      ++r.rounds;
      r.search_seconds += sr.stats.seconds;
      r.expanded += sr.stats.expanded;
      switch (sr.status) {
        case search::Status::Solved:
          break;
        case search::Status::Exhausted:
          // One repeated action name anywhere in the model is enough to weaken the answer to
          // kExhausted, whether or not that action matters to the goal.
          r.status = split_preconditions(m) ? SampleResult::kExhausted : SampleResult::kNoPlan;
          return r;
        case search::Status::TimeLimit:
          r.status = SampleResult::kTimeLimit;
          return r;
        case search::Status::MemoryLimit:
          r.status = SampleResult::kMemoryLimit;
          return r;
      }
      // Translates back to model positions, which both plan_of_actions and the next round's
      // hint_for use as indices.
      last_plan = original_plan(task, sr.plan);

      t = Clock::now();
      f = check_plan(m, plan_of_actions(m, last_plan), [](const AddDeleteWarning&) {});
      note_check(t);
      if (o.progress && seconds_since(start) >= o.quiet_seconds)
        *o.progress << "sample round " << r.rounds << ": " << states.size() << " states, " << r.atoms << " atoms, "
                    << r.actions << " actions, " << sr.stats.expanded << " expanded, plan of " << last_plan.size()
                    << " steps " << (f.kind == PlanFailure::kNone ? "valid" : "fails in another state") << ", "
                    << seconds_since(start) << " s" << std::endl;
      if (f.kind == PlanFailure::kNone) {
        r.status = SampleResult::kPlan;
        // The move has to come after the progress line, which still reads the plan's size.
        r.plan = std::move(last_plan);
        return r;
      }
      // The plan holds in every state of the sample, so the check's state is new.
      if (std::find(r.sample.begin(), r.sample.end(), f.state) != r.sample.end())
        throw std::logic_error("the plan of the sample fails in a state of the sample");
    }
  } catch (const std::bad_alloc&) {
    // The sample, round count and times gathered before the failure stay in the result.
    r.status = SampleResult::kMemoryLimit;
  } catch (const std::length_error&) {
    // A size too large for a container or the task counts as a memory limit. The logic_error
    // thrown above is the base class of length_error, so this handler does not catch it and it
    // reaches the caller.
    r.status = SampleResult::kMemoryLimit;
  }
  return r;
}

// Explanatory lines start with a semicolon and state lines do not. A state without open literals
// is written as (and), the empty conjunction, so it still takes up a line and the lines match the
// count in the heading.
std::string certificate_text(const GroundModel& m, const std::vector<InitialState>& sample) {
  if (!m.goal_never_holds.empty())
    return "; No conformant plan exists: the goal can never hold: " + m.goal_never_holds + "\n";
  std::string s =
      "; No conformant plan exists: no sequence of actions reaches the goal from all of these " +
      std::to_string(sample.size()) +
      " initial states.\n"
      "; Each line is one initial state: the values of the atoms the initial situation leaves open.\n";
  for (const InitialState& st : sample) {
    std::string line;
    for (int l : st) line += (line.empty() ? "" : " ") + literal_text(m, l);
    s += line.empty() ? "(and)\n" : line + "\n";
  }
  return s;
}
