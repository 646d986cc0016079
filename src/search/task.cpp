/*
 * Collects a task through TaskBuilder, normalizes it in build() and replays plans on the result in
 * simulate(). The builder appends literals to flat arrays and pushes the end offset of each list,
 * so actions and rules must arrive in order, every rule after its action. build() then copies
 * everything list by list into a second Task, dropping what cannot matter. Duplicates and
 * contradictions are found by stamping atoms with an epoch number.
 */
#include "search/task.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace search {

namespace {

constexpr size_t kMaxOffset = std::numeric_limits<uint32_t>::max();

// Marks atoms with the number of the list being scanned, so that membership
// tests need no clearing between lists.
class Marks {
 public:
  // Marks start at 0, so an epoch in use must be at least 1; build() increments its counter before
  // each use.
  explicit Marks(size_t n) : mark_(n, 0) {}
  void set(Atom p, uint32_t epoch) { mark_[p] = epoch; }
  bool has(Atom p, uint32_t epoch) const { return mark_[p] == epoch; }

 private:
  std::vector<uint32_t> mark_;
};

}  // namespace

Atom TaskBuilder::add_atom(std::string_view name) {
  if (task_.num_atoms() >= kMaxOffset - 1) throw std::length_error("too many atoms");
  task_.atom_names_.append(name);
  if (task_.atom_names_.size() > kMaxOffset) throw std::length_error("atom names too long");
  task_.atom_name_begin_.push_back(static_cast<uint32_t>(task_.atom_names_.size()));
  return static_cast<Atom>(task_.num_atoms() - 1);
}

// Records the largest atom number seen instead of checking it here, since actions may mention
// atoms that are declared later; build() compares it with the final atom count.
void TaskBuilder::append(std::vector<Atom>& v, AtomList l) {
  if (v.size() + l.size() > kMaxOffset) throw std::length_error("too many literals");
  for (Atom p : l) max_atom_plus_one_ = std::max<size_t>(max_atom_plus_one_, size_t{p} + 1);
  v.insert(v.end(), l.begin(), l.end());
}

uint32_t TaskBuilder::add_action(std::string_view name, AtomList pre_pos, AtomList pre_neg, int cost) {
  if (cost < 0) throw std::invalid_argument("negative action cost");
  if (task_.num_actions() >= kMaxOffset - 1) throw std::length_error("too many actions");
  Task& t = task_;
  t.action_names_.append(name);
  if (t.action_names_.size() > kMaxOffset) throw std::length_error("action names too long");
  t.action_name_begin_.push_back(static_cast<uint32_t>(t.action_names_.size()));
  t.action_cost_.push_back(cost);
  append(t.pre_lits_, pre_pos);
  t.pre_begin_.push_back(static_cast<uint32_t>(t.pre_lits_.size()));
  append(t.pre_lits_, pre_neg);
  t.pre_begin_.push_back(static_cast<uint32_t>(t.pre_lits_.size()));
  // The new action starts with an empty rule range, which add_rule extends by raising the last
  // entry. One action with two rules gives {0, 2}, and the next action makes it {0, 2, 2}.
  t.action_rules_.push_back(t.action_rules_.back());
  return static_cast<uint32_t>(t.num_actions() - 1);
}

void TaskBuilder::add_rule(AtomList cond_pos, AtomList cond_neg, AtomList adds, AtomList dels) {
  Task& t = task_;
  if (t.num_actions() == 0) throw std::invalid_argument("rule before any action");
  if (t.num_rules() >= kMaxOffset - 1) throw std::length_error("too many rules");
  for (AtomList l : {cond_pos, cond_neg, adds, dels}) {
    append(t.rule_lits_, l);
    t.rule_begin_.push_back(static_cast<uint32_t>(t.rule_lits_.size()));
  }
  t.rule_action_.push_back(static_cast<uint32_t>(t.num_actions() - 1));
  ++t.action_rules_.back();
}

void TaskBuilder::set_init(AtomList atoms) {
  task_.init_.clear();
  append(task_.init_, atoms);
}

void TaskBuilder::set_goal(AtomList pos, AtomList neg) {
  task_.goal_pos_.clear();
  task_.goal_neg_.clear();
  append(task_.goal_pos_, pos);
  append(task_.goal_neg_, neg);
}

Task TaskBuilder::build() && {
  const Task in = std::move(task_);
  // A moved-from vector need not keep its leading 0 offset, on which num_atoms() and the appends
  // rely, so the builder gets a fresh Task.
  task_ = Task();
  const size_t n = in.num_atoms();
  // Must come before the marks are used, as they are indexed by atom number without a bounds
  // check.
  if (max_atom_plus_one_ > n) throw std::invalid_argument("atom number out of range");

  Task out;
  out.atom_names_ = in.atom_names_;
  out.atom_name_begin_ = in.atom_name_begin_;
  out.action_names_ = in.action_names_;
  out.action_name_begin_ = in.action_name_begin_;
  out.action_cost_ = in.action_cost_;
  // Normalizing only drops or merges lists, so the input sizes are upper bounds: the arrays do not
  // reallocate while they fill, and the offsets still fit 32 bits.
  out.pre_lits_.reserve(in.pre_lits_.size());
  out.pre_begin_.reserve(in.pre_begin_.size());
  out.rule_lits_.reserve(in.rule_lits_.size());
  out.rule_begin_.reserve(in.rule_begin_.size());
  out.rule_action_.reserve(in.rule_action_.size());
  out.action_rules_.reserve(in.action_rules_.size());

  // Per action: its precondition and unconditional effects; per rule: its
  // condition, adds and deletes.
  Marks pre_pos(n), pre_neg(n), uadd(n), udel(n), cpos(n), cneg(n), radd(n), rdel(n);
  uint32_t epoch = 0;
  std::vector<Atom> uadds, udels;

  // Keeps the first occurrence of each atom and the order of the rest: {3, 5, 3} becomes {3, 5}.
  // The marks stay set under e, so later membership tests use them too.
  auto copy_unique = [&](AtomSpan src, std::vector<Atom>& dst, Marks& m, uint32_t e) {
    for (Atom p : src) {
      if (!m.has(p, e)) {
        m.set(p, e);
        dst.push_back(p);
      }
    }
  };
  // Simplifies rule r's condition against action epoch ea into cpos/cneg
  // marks under epoch er; false when the rule can never fire.
  auto rule_condition = [&](uint32_t r, uint32_t ea, uint32_t er, std::vector<Atom>* pos, std::vector<Atom>* neg) {
    for (Atom p : in.cond_pos(r)) {
      if (pre_neg.has(p, ea)) return false;
      if (pre_pos.has(p, ea) || cpos.has(p, er)) continue;
      cpos.set(p, er);
      if (pos) pos->push_back(p);
    }
    // Runs after all positive atoms are marked, so a rule that demands an atom both true and false
    // is caught here through cpos.
    for (Atom p : in.cond_neg(r)) {
      if (pre_pos.has(p, ea) || cpos.has(p, er)) return false;
      if (pre_neg.has(p, ea) || cneg.has(p, er)) continue;
      cneg.set(p, er);
      if (neg) neg->push_back(p);
    }
    return true;
  };
  // True when the precondition already implies the whole condition, so the rule fires whenever the
  // action applies. With precondition {1}, a rule on {1} counts as unconditional. Relies on the
  // precondition marks of epoch ea being set first.
  auto empty_condition = [&](uint32_t r, uint32_t ea) {
    for (Atom p : in.cond_pos(r))
      if (!pre_pos.has(p, ea)) return false;
    for (Atom p : in.cond_neg(r))
      if (!pre_neg.has(p, ea)) return false;
    return true;
  };

  std::vector<Atom> pos, neg;
  for (uint32_t a = 0; a < in.num_actions(); ++a) {
    const uint32_t ea = ++epoch;
    copy_unique(in.pre_pos(a), out.pre_lits_, pre_pos, ea);
    out.pre_begin_.push_back(static_cast<uint32_t>(out.pre_lits_.size()));
    copy_unique(in.pre_neg(a), out.pre_lits_, pre_neg, ea);
    out.pre_begin_.push_back(static_cast<uint32_t>(out.pre_lits_.size()));

    // The unconditional effects first, merged: they decide which deletes of
    // the conditional rules still matter.
    uadds.clear();
    udels.clear();
    for (uint32_t r = in.rules_begin(a); r < in.rules_end(a); ++r) {
      if (!empty_condition(r, ea)) continue;
      copy_unique(in.adds(r), uadds, uadd, ea);
      copy_unique(in.dels(r), udels, udel, ea);
    }
    // Waits until all unconditional rules are merged, because an add in a later rule also cancels
    // a delete in an earlier one.
    std::erase_if(udels, [&](Atom p) { return uadd.has(p, ea); });
    auto emit_rule = [&](AtomSpan cp, AtomSpan cn, AtomSpan ad, AtomSpan de) {
      for (AtomSpan l : {cp, cn, ad, de}) {
        out.rule_lits_.insert(out.rule_lits_.end(), l.begin(), l.end());
        out.rule_begin_.push_back(static_cast<uint32_t>(out.rule_lits_.size()));
      }
      out.rule_action_.push_back(a);
    };
    // Emitted before the conditional rules, which keeps it first in the action's range. An action
    // without unconditional effects gets no such rule.
    if (!uadds.empty() || !udels.empty()) emit_rule({}, {}, uadds, udels);

    for (uint32_t r = in.rules_begin(a); r < in.rules_end(a); ++r) {
      if (empty_condition(r, ea)) continue;
      const uint32_t er = ++epoch;
      pos.clear();
      neg.clear();
      if (!rule_condition(r, ea, er, &pos, &neg)) continue;
      // Remembers where the rule starts, so that its literals can be taken back if no effect
      // remains. Offsets are pushed only once the rule is kept.
      const size_t lits = out.rule_lits_.size();
      out.rule_lits_.insert(out.rule_lits_.end(), pos.begin(), pos.end());
      out.rule_lits_.insert(out.rule_lits_.end(), neg.begin(), neg.end());
      const size_t add_begin = out.rule_lits_.size();
      for (Atom p : in.adds(r)) {
        if (uadd.has(p, ea) || radd.has(p, er)) continue;  // added anyway
        radd.set(p, er);
        out.rule_lits_.push_back(p);
      }
      const size_t del_begin = out.rule_lits_.size();
      for (Atom p : in.dels(r)) {
        // A delete is dropped if this rule or the unconditional one adds the atom, since adds win,
        // or if it is deleted already. With adds {2}, deletes {2, 4} and an unconditional delete
        // of 4, nothing is left to delete. Adds of other conditional rules do not count, as those
        // may not fire. The adds must be marked before this loop.
        if (uadd.has(p, ea) || radd.has(p, er) || udel.has(p, ea) || rdel.has(p, er)) continue;
        rdel.set(p, er);
        out.rule_lits_.push_back(p);
      }
      if (out.rule_lits_.size() == add_begin) {  // no effect left
        out.rule_lits_.resize(lits);
        continue;
      }
      // Pushes the ends of the four lists; the start is already the last offset. A rule starting
      // at 10 with 2 positive and 1 negative conditions, 1 add and 2 deletes pushes 12, 13, 14,
      // 16.
      for (size_t b : {lits + pos.size(), add_begin, del_begin, out.rule_lits_.size()})
        out.rule_begin_.push_back(static_cast<uint32_t>(b));
      out.rule_action_.push_back(a);
    }
    out.action_rules_.push_back(static_cast<uint32_t>(out.rule_action_.size()));
  }

  // Borrows cpos under a fresh epoch, so marks left by the rules do not interfere.
  auto unique_sorted = [&](const std::vector<Atom>& v) {
    std::vector<Atom> r;
    copy_unique(v, r, cpos, ++epoch);
    std::sort(r.begin(), r.end());
    return r;
  };
  out.init_ = unique_sorted(in.init_);
  out.goal_pos_ = unique_sorted(in.goal_pos_);
  out.goal_neg_ = unique_sorted(in.goal_neg_);
  max_atom_plus_one_ = 0;
  return out;
}

// Holds one char per atom and checks every rule of each step directly, without the packed states
// or watch lists of the search. An empty plan is applicable, and its goal test then reads the
// initial state.
SimulationResult simulate(const Task& task, std::span<const uint32_t> plan) {
  SimulationResult res;
  std::vector<char> s(task.num_atoms(), 0), next;
  for (Atom p : task.init()) s[p] = 1;
  auto holds = [&](AtomSpan pos, AtomSpan neg) {
    for (Atom p : pos)
      if (!s[p]) return false;
    for (Atom p : neg)
      if (s[p]) return false;
    return true;
  };
  auto finish = [&] {
    for (Atom p = 0; p < s.size(); ++p)
      if (s[p]) res.final_state.push_back(p);
    return res;
  };
  for (size_t i = 0; i < plan.size(); ++i) {
    const uint32_t a = plan[i];
    // The range test comes first, so a number that is no action counts as a failed step and is
    // never used as an index. The final state is then the one before that step.
    if (a >= task.num_actions() || !holds(task.pre_pos(a), task.pre_neg(a))) {
      res.failed_step = i;
      return finish();
    }
    next = s;
    std::vector<uint32_t> fired;
    for (uint32_t r = task.rules_begin(a); r < task.rules_end(a); ++r)
      if (holds(task.cond_pos(r), task.cond_neg(r))) fired.push_back(r);
    // Fired rules were chosen from s before next changes. All deletes precede all adds, so an atom
    // deleted by one rule and added by another ends up true.
    for (uint32_t r : fired)
      for (Atom p : task.dels(r)) next[p] = 0;
    for (uint32_t r : fired)
      for (Atom p : task.adds(r)) next[p] = 1;
    s.swap(next);
  }
  res.applicable = true;
  res.reaches_goal = holds(task.goal_pos(), task.goal_neg());
  return finish();
}

}  // namespace search
