/*
 * Looks for a plan forward from the initial state, by hill-climbing over preferred actions if
 * asked for, and by best-first search otherwise or when hill-climbing gets stuck. solve builds one
 * Engine, runs the phases on it and turns allocation failures into a status. The phases share the
 * generator, heuristic, buffers and statistics, but each starts afresh with its own SearchSpace.
 * In both, a successor is applied into buffer_, inserted, tested for the goal and only then
 * evaluated. The preferred actions are those of the state evaluated last, so they must be read
 * before the next evaluation.
 */
#include "search/search.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <deque>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "search/open_list.h"
#include "search/relaxation.h"
#include "search/state_registry.h"
#include "search/successors.h"

namespace search {

const char* status_name(Status s) {
  switch (s) {
    case Status::Solved: return "solved";
    case Status::Exhausted: return "exhausted";
    case Status::TimeLimit: return "time limit";
    case Status::MemoryLimit: return "memory limit";
  }
  return "?";
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kInfinite = RelaxedHeuristic::kInfinite;

// The states of one search phase with the way each was first reached.
class SearchSpace {
 public:
  explicit SearchSpace(size_t words) : registry_(words) {}
  StateId insert(const Word* s, StateId parent, uint32_t action, bool& inserted) {
    const StateId id = registry_.insert(s, inserted);
    // The arrays are indexed by state id, so they must grow exactly when the registry does. A
    // state met again keeps its first parent; parents are thus stored before their children, and
    // path_to cannot loop.
    if (inserted) {
      parent_.push_back(parent);
      action_.push_back(action);
    }
    return id;
  }
  const Word* get(StateId id) const { return registry_.get(id); }
  size_t size() const { return registry_.size(); }
  std::vector<uint32_t> path_to(StateId id) const {
    std::vector<uint32_t> plan;
    // Ends at the initial state, whose parent is kNone and whose action is not read. A path taking
    // action 5 and then 7 is collected as 7, 5 and then reversed.
    for (; parent_[id] != StateRegistry::kNone; id = parent_[id]) plan.push_back(action_[id]);
    std::reverse(plan.begin(), plan.end());
    return plan;
  }
  size_t bytes() const { return registry_.bytes() + (parent_.capacity() + action_.capacity()) * sizeof(uint32_t); }

 private:
  StateRegistry registry_;
  std::vector<StateId> parent_;
  std::vector<uint32_t> action_;
};

// Refers to the task, options and statistics without owning them, so they must outlive it. The
// clock starts before the generator and heuristic are built, so their construction counts toward
// the time limit.
class Engine {
 public:
  Engine(const Task& task, const SearchOptions& options, SearchStatistics& stats)
      : task_(task),
        options_(options),
        stats_(stats),
        start_(Clock::now()),
        next_progress_(options.progress_interval_seconds),
        successors_(task),
        heuristic_(task, options.heuristic),
        initial_(successors_.words(), 0),
        buffer_(successors_.words(), 0),
        preferred_mark_(task.num_actions(), 0) {
    for (Atom p : task.init()) set_atom(initial_.data(), p);
  }

  // nullopt when hill-climbing got stuck.
  std::optional<Status> hill_climb(std::vector<uint32_t>& plan);
  Status best_first(std::vector<uint32_t>& plan);
  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void report(const char* what);

 private:
  std::optional<Status> check_limits(size_t bytes);
  int64_t evaluate(const Word* s) {
    ++stats_.evaluated;
    return heuristic_.evaluate(s);
  }
  // Progress within the running phase (boosts), and over all phases (stats).
  void note_h(int64_t h, bool& improved) {
    // A negative best means no estimate yet, so the first one of a phase counts as an improvement.
    improved = phase_best_ < 0 || h < phase_best_;
    if (improved) phase_best_ = h;
    if (stats_.best_h < 0 || h < stats_.best_h) stats_.best_h = h;
  }
  // The task's tables of the generator and heuristic; their buffers grow
  // rarely, so they are summed again only now and then.
  size_t fixed_bytes() {
    if (checks_++ % 4096 == 0) fixed_bytes_ = successors_.bytes() + heuristic_.bytes();
    return fixed_bytes_;
  }
  StateId insert_initial(SearchSpace& space) {
    bool inserted;
    ++stats_.stored;
    return space.insert(initial_.data(), StateRegistry::kNone, 0, inserted);
  }

  const Task& task_;
  const SearchOptions& options_;
  SearchStatistics& stats_;
  Clock::time_point start_;
  double next_progress_;
  // Set once a progress line was due: only such searches report their phases
  // and their end, short ones stay quiet.
  bool long_search_ = false;
  size_t bytes_ = 0;
  int64_t phase_best_ = -1;
  uint64_t checks_ = 0;
  size_t fixed_bytes_ = 0;
  // Must stay declared before initial_ and buffer_, which take their size from
  // successors_.words().
  SuccessorGenerator successors_;
  RelaxedHeuristic heuristic_;
  std::vector<Word> initial_, buffer_;
  std::vector<uint32_t> applicable_, preferred_, others_;
  std::vector<uint32_t> preferred_mark_;
  uint32_t stamp_ = 0;
};

// Returns nullopt when the search may go on. Memory is tested first, so MemoryLimit is the answer
// when both limits are exceeded.
std::optional<Status> Engine::check_limits(size_t bytes) {
  bytes += fixed_bytes();
  bytes_ = bytes;
  stats_.peak_bytes = std::max(stats_.peak_bytes, bytes);
  if (bytes > options_.memory_limit_bytes) return Status::MemoryLimit;
  const double t = elapsed();
  if (t > options_.time_limit_seconds) return Status::TimeLimit;
  // One line stands for all the intervals missed: with an interval of 5, a due time of 10 and t =
  // 17, the next line is due at 20. The floor of 1e-3 lets the loop end for an interval of 0.
  if (options_.progress && t >= next_progress_) {
    long_search_ = true;
    report("search");
    while (next_progress_ <= t) next_progress_ += std::max(options_.progress_interval_seconds, 1e-3);
  }
  return std::nullopt;
}

void Engine::report(const char* what) {
  if (!options_.progress || !long_search_) return;
  *options_.progress << what << ": " << stats_.expanded << " expanded, " << stats_.evaluated << " evaluated, "
                     << stats_.generated << " generated, best h " << stats_.best_h << ", " << (bytes_ >> 20)
                     << " MiB, " << elapsed() << " s" << std::endl;
}

// Searches breadth-first from current over preferred actions until a state has a lower estimate,
// then starts again from that state. All rounds share one space, so a state seen in an earlier
// round is not tried again. As other actions are ignored, getting stuck does not show that the
// task has no plan.
std::optional<Status> Engine::hill_climb(std::vector<uint32_t>& plan) {
  phase_best_ = -1;
  SearchSpace space(successors_.words());
  StateId current = insert_initial(space);
  if (successors_.is_goal(space.get(current))) return Status::Solved;
  int64_t h_current = evaluate(space.get(current));
  bool improved;
  note_h(h_current, improved);
  // The goal is unreachable even relaxed, so there is no plan, and solve skips the second phase.
  if (h_current == kInfinite) return Status::Exhausted;

  std::deque<OpenEntry> queue;
  for (;;) {
    queue.clear();
    // These belong to current: the last state evaluated is the initial one or the improvement that
    // ended the previous round.
    for (uint32_t a : heuristic_.preferred()) queue.push_back({current, a});
    ++stats_.expanded;
    bool found = false;
    while (!queue.empty() && !found) {
      if (auto st = check_limits(space.bytes() + queue.size() * sizeof(OpenEntry))) return st;
      const OpenEntry e = queue.front();
      queue.pop_front();
      // The precondition needs no test here, since an action is preferred only if it applies in
      // the evaluated state.
      successors_.apply(space.get(e.state), e.action, buffer_.data());
      ++stats_.generated;
      bool inserted;
      const StateId id = space.insert(buffer_.data(), e.state, e.action, inserted);
      if (!inserted) continue;
      ++stats_.stored;
      const Word* s = space.get(id);
      if (successors_.is_goal(s)) {
        plan = space.path_to(id);
        return Status::Solved;
      }
      const int64_t h = evaluate(s);
      if (h == kInfinite) continue;
      // With h_current at 7, a successor at 7 only extends the queue, while one at 6 ends the
      // round. The estimate falls from round to round, so the rounds come to an end.
      if (h < h_current) {
        note_h(h, improved);
        current = id;
        h_current = h;
        found = true;
      } else {
        ++stats_.expanded;
        for (uint32_t a : heuristic_.preferred()) queue.push_back({id, a});
      }
    }
    if (!found) return std::nullopt;
  }
}

// A successor is built and evaluated only when its entry is popped; until then it is ranked by its
// parent's estimate.
Status Engine::best_first(std::vector<uint32_t>& plan) {
  phase_best_ = -1;
  SearchSpace space(successors_.words());
  AlternatingOpenList open;
  const StateId init = insert_initial(space);
  if (successors_.is_goal(space.get(init))) return Status::Solved;

  // Evaluates state id and, unless it is a dead end, queues its successors.
  auto expand = [&](StateId id) {
    const Word* s = space.get(id);
    const int64_t h = evaluate(s);
    // A dead end queues nothing but stays in the space, so meeting it again costs no second
    // evaluation.
    if (h == kInfinite) return;
    bool improved;
    note_h(h, improved);
    if (improved) open.boost(options_.preferred_boost);
    ++stats_.expanded;
    successors_.applicable(s, applicable_);
    if (++stamp_ == 0) {
      std::fill(preferred_mark_.begin(), preferred_mark_.end(), 0);
      stamp_ = 1;
    }
    preferred_.assign(heuristic_.preferred().begin(), heuristic_.preferred().end());
    for (uint32_t a : preferred_) preferred_mark_[a] = stamp_;
    // Leaves out the preferred actions, which would otherwise enter the list of all twice.
    others_.clear();
    for (uint32_t a : applicable_)
      if (preferred_mark_[a] != stamp_) others_.push_back(a);
    // Helpful actions first among equals in the list of all.
    open.all().push(h, id, preferred_);
    open.all().push(h, id, others_);
    // These entries are now in both lists. When the second copy is popped, step finds the state
    // already stored and drops it.
    open.preferred().push(h, id, preferred_);
  };

  // One step from a stored state into `to`; true when it reached the goal.
  // A new state that is no goal is expanded.
  auto step = [&](StateId from, uint32_t action, StateId& to) {
    successors_.apply(space.get(from), action, buffer_.data());
    ++stats_.generated;
    bool inserted;
    // The parameter from is a copy, so the hint loop can pass the same variable for both ends. A
    // known state also sets to, which lets the hint go on from there.
    to = space.insert(buffer_.data(), from, action, inserted);
    if (!inserted) return false;
    ++stats_.stored;
    if (successors_.is_goal(space.get(to))) {
      plan = space.path_to(to);
      return true;
    }
    expand(to);
    return false;
  };

  expand(init);
  // The hint: each state on its way expanded, the goal taken where met.
  StateId at = init;
  for (uint32_t a : options_.hint) {
    // The range test comes first because a indexes the task's tables. The first action that does
    // not fit ends the hint, and the entries queued on the way stay.
    if (a >= task_.num_actions() || !holds(space.get(at), task_.pre_pos(a), task_.pre_neg(a))) break;
    if (step(at, a, at)) return Status::Solved;
  }
  for (;;) {
    if (auto st = check_limits(space.bytes() + open.bytes())) return *st;
    // Apart from dead ends, each stored state had its successors queued, so an empty list means
    // there is no plan.
    if (open.empty()) return Status::Exhausted;
    const OpenEntry e = open.pop();
    StateId reached;
    if (step(e.state, e.action, reached)) return Status::Solved;
  }
}

}  // namespace

SearchResult solve(const Task& task, const SearchOptions& options) {
  SearchResult result;
  const Clock::time_point start = Clock::now();
  try {
    // Built inside the try so that running out of memory during construction is reported as well.
    // It counts directly in result.stats, so the numbers survive an exception.
    Engine engine(task, options, result.stats);
    std::optional<Status> status;
    if (options.algorithm == Algorithm::EhcThenGbfs) {
      status = engine.hill_climb(result.plan);
      if (!status) {
        result.stats.ehc_failed = true;
        engine.report("hill-climbing stuck, best-first search from the start");
      }
    }
    if (!status) status = engine.best_first(result.plan);
    result.status = *status;
    engine.report(status_name(result.status));
  } catch (const std::bad_alloc&) {
    result.status = Status::MemoryLimit;
  } catch (const std::length_error&) {  // more states than ids
    result.status = Status::MemoryLimit;
  }
  if (result.status != Status::Solved) result.plan.clear();
  for (uint32_t a : result.plan) result.plan_cost += task.cost(a);
  result.stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Replays the plan independently of the search's own state tables, in builds with assertions on.
  assert(result.status != Status::Solved || simulate(task, result.plan).reaches_goal);
  return result;
}

}  // namespace search
