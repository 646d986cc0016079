// Delete-relaxation heuristics: hmax, hadd and FF, with FF's helpful actions.
//
// Each rule is a relaxed operator whose precondition is its action's
// positive precondition plus the rule's positive condition; negative
// literals are ignored and deletes never happen. Instead of copying the
// action's precondition into every rule, the exploration keeps one counter
// per action (precondition atoms not yet reached) and one per rule (condition
// atoms not yet reached, plus one for the action): the action's precondition
// is counted once however many rules it has. Each counter carries the sum
// (hadd) or maximum (hmax) of the costs met so far, so a rule that fires
// needs no second look at its condition.
//
// The exploration is a generalized Dijkstra over atoms in a radix heap,
// cost(rule) = cost(action) + [sum|max](precondition and condition atom
// costs); it stops as soon as every goal atom is settled. FF then walks back
// from the goal over each atom's best achiever (the rule that set its hadd
// cost) and sums the costs of the distinct actions met: the relaxed plan.
// A helpful action is an action of the relaxed plan that applies in the state
// and one of whose chosen rules has its condition true there (negative
// literals included), so that applying it does what the relaxed plan wanted.
//
// Rules that cannot add an atom the goal needs (found backwards from the goal
// once) are left out of the exploration; on translated tasks this is often
// most of them. Atom costs are 32 bits, saturating at kCap.
//
// An evaluation costs a reset of 4 bytes per atom and 8 per kept action and
// rule, then one visit of each kept precondition, condition and add literal
// at most, less when the goal settles early; the walk is a series of random
// accesses, so the tables are kept small. Fixed tables: about 24 bytes per
// atom, 28 per action, 44 per kept rule, 8 per kept literal. Nothing is
// allocated per evaluation once the buffers have grown.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "search/radix_heap.h"
#include "search/state_registry.h"
#include "search/task.h"

namespace search {

enum class RelaxedKind { Max, Add, FF };

class RelaxedHeuristic {
 public:
  static constexpr int64_t kInfinite = std::numeric_limits<int64_t>::max();
  // Costs of atoms saturate here (hadd sums can grow fast on deep tasks).
  static constexpr uint32_t kCap = 0xfffffff0u;

  explicit RelaxedHeuristic(const Task& task, RelaxedKind kind = RelaxedKind::FF);

  // The estimate of s, kInfinite when the goal is unreachable even relaxed
  // (then no state reachable from s satisfies the goal).
  int64_t evaluate(const Word* s);
  // FF only: the helpful actions of the last evaluated state, increasing.
  const std::vector<uint32_t>& preferred() const { return preferred_; }
  // The hmax or hadd cost of p in the last evaluation (FF: hadd); atoms not
  // settled before the goal was, or that the goal does not need, may show a
  // larger value or kInfinite.
  int64_t atom_cost(Atom p) const { return cost_[p] == kUnreached ? kInfinite : cost_[p]; }
  size_t bytes() const;

 private:
  static constexpr uint32_t kUnreached = 0xffffffffu;
  // Atoms (or the action) still missing, and the combined cost of those met.
  struct Counter {
    uint32_t left;
    uint32_t cost;
  };
  struct Rule {
    uint32_t action;
    uint32_t action_cost;
    uint32_t cond_begin;  // into lits_; the adds end where the next rule's condition begins
    uint32_t add_begin;
  };

  void settle(Atom p);
  void enable(uint32_t a, uint32_t pre_cost);
  void fire(uint32_t r, uint32_t cond_cost);
  uint32_t combine(uint32_t acc, uint32_t c) const {
    if (kind_ == RelaxedKind::Max) return acc > c ? acc : c;
    const uint64_t sum = uint64_t{acc} + c;
    return sum < kCap ? static_cast<uint32_t>(sum) : kCap;
  }
  int64_t relaxed_plan(const Word* s);
  void next_stamp();

  const Task& task_;
  RelaxedKind kind_;
  size_t words_;

  // Per atom: the kept actions and rules whose precondition or condition has it.
  std::vector<uint32_t> pre_begin_, pre_actions_, cond_begin_, cond_rules_;
  // What firing a rule reads, in one record, and its condition and adds
  // together in lits_. The heuristic numbers the kept rules its own way (see
  // the constructor); counters, marks and achievers use these numbers.
  std::vector<Rule> rules_;  // plus an end record
  std::vector<uint32_t> task_rule_;
  std::vector<Atom> lits_;
  std::vector<uint32_t> action_rules_begin_, action_rules_;  // per action, its kept rules
  std::vector<Counter> action_start_, rule_start_;           // counters before an evaluation
  std::vector<uint32_t> free_actions_;                       // kept, without positive precondition
  std::vector<char> is_goal_;
  size_t goal_count_;

  // Per evaluation.
  std::vector<Counter> action_counter_, rule_counter_;
  std::vector<uint32_t> cost_;      // per atom
  std::vector<uint32_t> achiever_;  // per atom, valid where cost_ is set and the atom is false
  RadixHeap<Atom> heap_;
  size_t goals_left_ = 0;

  // Relaxed plan extraction.
  uint32_t stamp_ = 0;
  std::vector<uint32_t> atom_mark_, action_mark_, rule_mark_, preferred_mark_;
  std::vector<Atom> stack_;
  std::vector<uint32_t> plan_rules_, preferred_;
};

}  // namespace search
