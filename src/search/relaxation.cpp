/*
 * Estimates the distance to the goal by exploring the task with deletes and negative literals
 * ignored. The constructor keeps the actions and rules the goal can need and lays them out in flat
 * index tables, which evaluations only read. Each evaluation restores the counters and settles
 * atoms in order of cost: settle counts down, enable passes a complete precondition on to the
 * action's rules, and fire pushes cheaper atoms into the heap. For FF, relaxed_plan then follows
 * the achievers left by that exploration, so it depends on evaluate having just succeeded on the
 * same state.
 */
#include "search/relaxation.h"

#include <algorithm>

namespace search {

namespace {

// Compressed index: for each key k, the items of lists(k).
template <class Lists>
void build_index(size_t keys, size_t items, Lists lists, std::vector<uint32_t>& begin, std::vector<uint32_t>& out) {
  // A counting sort in two passes, so lists(i) must give the same atoms both times. With 3 keys
  // and the lists {0,2} and {2}, begin becomes 0,1,1,3 and out 0,0,1; key 1 has an empty range. An
  // atom repeated within a list yields a repeated item, which agrees with counters that start at
  // the list's length.
  begin.assign(keys + 1, 0);
  for (uint32_t i = 0; i < items; ++i)
    for (Atom p : lists(i)) ++begin[p + 1];
  for (size_t k = 0; k < keys; ++k) begin[k + 1] += begin[k];
  out.resize(begin[keys]);
  std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
  for (uint32_t i = 0; i < items; ++i)
    for (Atom p : lists(i)) out[fill[p]++] = i;
}

}  // namespace

RelaxedHeuristic::RelaxedHeuristic(const Task& task, RelaxedKind kind)
    : task_(task), kind_(kind), words_(std::max<size_t>(words_for(task.num_atoms()), 1)) {
  const size_t n = task.num_atoms(), na = task.num_actions(), all_rules = task.num_rules();

  // Only rules that may add an atom the goal needs, relaxed, matter: the
  // goal atoms, and the precondition and condition atoms of the rules adding
  // a needed atom, found backwards. The others never change a goal atom's
  // cost or an achiever on its relaxed plan, so they are left out.
  std::vector<char> relevant_rule(all_rules, 0), relevant_action(na, 0);
  {
    std::vector<uint32_t> adders_begin, adders;
    build_index(n, all_rules, [&](uint32_t r) { return task.adds(r); }, adders_begin, adders);
    std::vector<char> needed(n, 0);
    std::vector<Atom> stack;
    // Marks an atom when it is pushed, not when it is popped, so it enters the stack once however
    // many rules ask for it.
    auto need = [&](Atom p) {
      if (!needed[p]) {
        needed[p] = 1;
        stack.push_back(p);
      }
    };
    for (Atom p : task.goal_pos()) need(p);
    while (!stack.empty()) {
      const Atom p = stack.back();
      stack.pop_back();
      for (uint32_t k = adders_begin[p]; k < adders_begin[p + 1]; ++k) {
        const uint32_t r = adders[k];
        if (relevant_rule[r]) continue;
        relevant_rule[r] = 1;
        for (Atom q : task.cond_pos(r)) need(q);
        const uint32_t a = task.rule_action(r);
        if (relevant_action[a]) continue;
        relevant_action[a] = 1;
        for (Atom q : task.pre_pos(a)) need(q);
      }
    }
  }
  // A dropped action gets an empty list, so no atom counts it down, and the test below keeps it
  // out of free_actions_: it is never enabled.
  build_index(n, na, [&](uint32_t a) { return relevant_action[a] ? task.pre_pos(a) : AtomSpan(); }, pre_begin_,
              pre_actions_);
  action_start_.resize(na);
  for (uint32_t a = 0; a < na; ++a) {
    action_start_[a] = {static_cast<uint32_t>(task.pre_pos(a).size()), 0};
    if (task.pre_pos(a).empty() && relevant_action[a]) free_actions_.push_back(a);
  }

  // Own rule numbers, in order of first condition atom (the rules without
  // condition first, by action): the rules an atom wakes then lie together.
  // A counting sort keeps it linear.
  std::vector<uint32_t> key_begin(na + n + 1, 0), order;
  // With 3 actions, a rule of action 2 without condition gets key 2, and one whose condition
  // starts with atom 5 gets key 3 + 5 = 8, so the two groups cannot overlap.
  auto key = [&](uint32_t r) {
    const AtomSpan c = task.cond_pos(r);
    return c.empty() ? task.rule_action(r) : static_cast<uint32_t>(na + c[0]);
  };
  for (uint32_t r = 0; r < all_rules; ++r)
    if (relevant_rule[r]) ++key_begin[key(r) + 1];
  for (size_t k = 0; k + 1 < key_begin.size(); ++k) key_begin[k + 1] += key_begin[k];
  const size_t nr = key_begin.back();
  order.resize(nr);
  for (uint32_t r = 0; r < all_rules; ++r)
    if (relevant_rule[r]) order[key_begin[key(r)]++] = r;
  // The extra record lets fire read where the adds of the last rule end.
  rules_.resize(nr + 1);
  task_rule_.resize(nr);
  rule_start_.resize(nr);
  for (uint32_t i = 0; i < nr; ++i) {
    const uint32_t r = order[i], a = task.rule_action(r);
    rules_[i].action = a;
    rules_[i].action_cost = static_cast<uint32_t>(task.cost(a));
    rules_[i].cond_begin = static_cast<uint32_t>(lits_.size());
    lits_.insert(lits_.end(), task.cond_pos(r).begin(), task.cond_pos(r).end());
    rules_[i].add_begin = static_cast<uint32_t>(lits_.size());
    lits_.insert(lits_.end(), task.adds(r).begin(), task.adds(r).end());
    task_rule_[i] = r;
    // A rule with two condition atoms starts at 3, so it cannot fire before enable has counted it
    // down, even if its condition is already true.
    rule_start_[i] = {static_cast<uint32_t>(task.cond_pos(r).size()) + 1, 0};
  }
  rules_[nr] = {0, 0, static_cast<uint32_t>(lits_.size()), static_cast<uint32_t>(lits_.size())};
  auto rule_cond = [&](uint32_t i) { return AtomSpan(lits_.data() + rules_[i].cond_begin, lits_.data() + rules_[i].add_begin); };
  build_index(n, nr, rule_cond, cond_begin_, cond_rules_);
  auto rule_of_action = [&](uint32_t i) { return AtomSpan(&rules_[i].action, 1); };
  build_index(na, nr, rule_of_action, action_rules_begin_, action_rules_);

  is_goal_.assign(n, 0);
  for (Atom p : task.goal_pos()) is_goal_[p] = 1;
  // settle takes off one per atom, so this count relies on goal_pos naming each atom once.
  goal_count_ = task.goal_pos().size();
  action_counter_.resize(na);
  rule_counter_.resize(nr);
  cost_.resize(n);
  achiever_.resize(n);
  atom_mark_.assign(n, 0);
  action_mark_.assign(na, 0);
  preferred_mark_.assign(na, 0);
  rule_mark_.assign(nr, 0);
}

// Takes cost_[p] as final. It must run at most once per atom in an evaluation: a second run would
// count the same counters down again, and rules could fire too early.
void RelaxedHeuristic::settle(Atom p) {
  if (is_goal_[p]) --goals_left_;
  const uint32_t c = cost_[p];
  for (uint32_t k = pre_begin_[p]; k < pre_begin_[p + 1]; ++k) {
    Counter& counter = action_counter_[pre_actions_[k]];
    counter.cost = combine(counter.cost, c);
    if (--counter.left == 0) enable(pre_actions_[k], counter.cost);
  }
  for (uint32_t k = cond_begin_[p]; k < cond_begin_[p + 1]; ++k) {
    Counter& counter = rule_counter_[cond_rules_[k]];
    counter.cost = combine(counter.cost, c);
    if (--counter.left == 0) fire(cond_rules_[k], counter.cost);
  }
}

// The whole precondition enters each rule as one more item. For atoms costing 3 and 4, hadd passes
// on 7 and hmax 4.
void RelaxedHeuristic::enable(uint32_t a, uint32_t pre_cost) {
  for (uint32_t k = action_rules_begin_[a]; k < action_rules_begin_[a + 1]; ++k) {
    Counter& counter = rule_counter_[action_rules_[k]];
    counter.cost = combine(counter.cost, pre_cost);
    if (--counter.left == 0) fire(action_rules_[k], counter.cost);
  }
}

void RelaxedHeuristic::fire(uint32_t r, uint32_t cond_cost) {
  const Rule& rule = rules_[r];
  const uint64_t sum = uint64_t{cond_cost} + rule.action_cost;
  // kCap lies below kUnreached, so an atom with a saturated cost still counts as reached.
  const uint32_t c = sum < kCap ? static_cast<uint32_t>(sum) : kCap;
  const uint32_t add_end = rules_[r + 1].cond_begin;
  for (uint32_t k = rule.add_begin; k < add_end; ++k) {
    const Atom p = lits_[k];
    // On a tie the first achiever stays. Each push for an atom has a smaller key than the one
    // before, which is how evaluate tells old entries apart. Atoms true in the state cost 0 and so
    // never get an achiever.
    if (c < cost_[p]) {
      cost_[p] = c;
      achiever_[p] = r;
      heap_.push(c, p);
    }
  }
}

int64_t RelaxedHeuristic::evaluate(const Word* s) {
  const size_t n = task_.num_atoms();
  std::fill(cost_.begin(), cost_.end(), kUnreached);
  std::copy(action_start_.begin(), action_start_.end(), action_counter_.begin());
  std::copy(rule_start_.begin(), rule_start_.end(), rule_counter_.begin());
  heap_.clear();
  preferred_.clear();
  goals_left_ = goal_count_;

  // The state's atoms cost 0 and go first; so do actions without positive
  // precondition. Every later cost is at least 0, so the order is Dijkstra's.
  for_each_true(s, words_, [&](Atom p) {
    if (p < n) cost_[p] = 0;
  });
  // Needs a pass of its own: if costs were set here too, settling one atom could fire a rule
  // adding a later true atom still at kUnreached, and with a zero-cost action that atom would be
  // settled twice.
  for_each_true(s, words_, [&](Atom p) {
    if (p < n) settle(p);
  });
  for (uint32_t a : free_actions_) enable(a, 0);
  while (goals_left_ > 0 && !heap_.empty()) {
    const auto [c, p] = heap_.pop();
    // Entries pushed before an atom became cheaper are still in the heap. After pushes at 9 and
    // then 6, the 6 settles the atom and the 9 is skipped.
    if (c == cost_[p]) settle(p);
  }
  if (goals_left_ > 0) return kInfinite;

  switch (kind_) {
    case RelaxedKind::Max: {
      int64_t h = 0;
      for (Atom p : task_.goal_pos()) h = std::max<int64_t>(h, cost_[p]);
      return h;
    }
    case RelaxedKind::Add: {
      int64_t h = 0;
      for (Atom p : task_.goal_pos()) h += cost_[p];
      return h;
    }
    case RelaxedKind::FF:
      break;
  }
  return relaxed_plan(s);
}

size_t RelaxedHeuristic::bytes() const {
  size_t words = pre_begin_.capacity() + pre_actions_.capacity() + cond_begin_.capacity() + cond_rules_.capacity() +
                 task_rule_.capacity() + lits_.capacity() + action_rules_begin_.capacity() + action_rules_.capacity() +
                 free_actions_.capacity() + cost_.capacity() + achiever_.capacity() + atom_mark_.capacity() +
                 action_mark_.capacity() + rule_mark_.capacity() + preferred_mark_.capacity() + stack_.capacity() +
                 plan_rules_.capacity() + preferred_.capacity();
  words += 2 * (action_start_.capacity() + rule_start_.capacity() + action_counter_.capacity() + rule_counter_.capacity());
  return words * sizeof(uint32_t) + rules_.capacity() * sizeof(Rule) + is_goal_.capacity() + heap_.bytes();
}

void RelaxedHeuristic::next_stamp() {
  if (++stamp_ == 0) {  // wrapped: old marks could look current
    std::fill(atom_mark_.begin(), atom_mark_.end(), 0);
    std::fill(action_mark_.begin(), action_mark_.end(), 0);
    std::fill(rule_mark_.begin(), rule_mark_.end(), 0);
    std::fill(preferred_mark_.begin(), preferred_mark_.end(), 0);
    stamp_ = 1;
  }
}

// Expects all goal atoms to be settled. Each atom stacked here is false in s and has a valid
// achiever, because a rule fires only after its condition and its action's precondition are
// settled.
int64_t RelaxedHeuristic::relaxed_plan(const Word* s) {
  next_stamp();
  const uint32_t stamp = stamp_;
  stack_.clear();
  plan_rules_.clear();
  auto need = [&](Atom p) {
    if (!test(s, p) && atom_mark_[p] != stamp) {
      atom_mark_[p] = stamp;
      stack_.push_back(p);
    }
  };
  for (Atom p : task_.goal_pos()) need(p);
  int64_t h = 0;
  while (!stack_.empty()) {
    const Atom p = stack_.back();
    stack_.pop_back();
    const uint32_t r = achiever_[p];
    if (rule_mark_[r] == stamp) continue;
    rule_mark_[r] = stamp;
    plan_rules_.push_back(r);
    for (uint32_t k = rules_[r].cond_begin; k < rules_[r].add_begin; ++k) need(lits_[k]);
    const uint32_t a = rules_[r].action;
    // Conditions differ per rule and were followed above; cost and precondition belong to the
    // action and count once. Two chosen rules of an action costing 3 add 3 to h, not 6.
    if (action_mark_[a] == stamp) continue;
    action_mark_[a] = stamp;
    h += task_.cost(a);
    for (Atom q : task_.pre_pos(a)) need(q);
  }
  for (uint32_t i : plan_rules_) {
    const uint32_t a = rules_[i].action, r = task_rule_[i];
    // The mark is set only on success, so when one chosen rule's condition is false in s, another
    // rule of the same action can still make it preferred.
    if (preferred_mark_[a] == stamp) continue;
    if (holds(s, task_.pre_pos(a), task_.pre_neg(a)) && holds(s, task_.cond_pos(r), task_.cond_neg(r))) {
      preferred_mark_[a] = stamp;
      preferred_.push_back(a);
    }
  }
  std::sort(preferred_.begin(), preferred_.end());
  return h;
}

}  // namespace search
