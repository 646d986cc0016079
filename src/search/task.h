// A classical planning task with conditional effects, compact and immutable,
// made through TaskBuilder.
//
// Semantics: closed world over atoms 0..n-1. An action applies when its
// precondition holds (positive atoms true, negative atoms false). Every rule
// of the action whose condition holds in the state before the step fires;
// the next state is the old one minus the deletes of all fired rules, plus
// the adds of all fired rules (an atom both added and deleted ends up true).
//
// Storage: every literal list lives in one of two flat arrays (preconditions,
// rule literals), addressed by 32-bit offsets; an action costs 16 bytes plus
// its literals and name, a rule 20 bytes plus its literals, an atom 4 bytes
// plus its name. Building is linear in the size of the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace search {

using Atom = uint32_t;
using AtomSpan = std::span<const Atom>;

// A list of atoms passed to the builder: a braced list, a vector or a span.
// It refers to the caller's atoms, so it lives only as a parameter.
class AtomList {
 public:
  AtomList() = default;
  AtomList(std::initializer_list<Atom> l) : AtomList(AtomSpan(std::data(l), l.size())) {}
  AtomList(AtomSpan s) : data_(s.data()), size_(s.size()) {}
  AtomList(const std::vector<Atom>& v) : data_(v.data()), size_(v.size()) {}
  const Atom* begin() const { return data_; }
  const Atom* end() const { return data_ + size_; }
  size_t size() const { return size_; }

 private:
  const Atom* data_ = nullptr;
  size_t size_ = 0;
};

class Task {
 public:
  size_t num_atoms() const { return atom_name_begin_.size() - 1; }
  size_t num_actions() const { return action_cost_.size(); }
  size_t num_rules() const { return rule_action_.size(); }
  size_t num_literals() const { return pre_lits_.size() + rule_lits_.size(); }

  std::string_view atom_name(Atom p) const { return slice(atom_names_, atom_name_begin_, p); }
  std::string_view action_name(uint32_t a) const { return slice(action_names_, action_name_begin_, a); }
  int cost(uint32_t a) const { return action_cost_[a]; }

  AtomSpan pre_pos(uint32_t a) const { return span(pre_lits_, pre_begin_[2 * a], pre_begin_[2 * a + 1]); }
  AtomSpan pre_neg(uint32_t a) const { return span(pre_lits_, pre_begin_[2 * a + 1], pre_begin_[2 * a + 2]); }
  // The rules of action a are rules_begin(a) .. rules_end(a) - 1. The
  // unconditional effects of an action form at most one rule, its first.
  uint32_t rules_begin(uint32_t a) const { return action_rules_[a]; }
  uint32_t rules_end(uint32_t a) const { return action_rules_[a + 1]; }
  uint32_t rule_action(uint32_t r) const { return rule_action_[r]; }
  AtomSpan cond_pos(uint32_t r) const { return rule_part(r, 0); }
  AtomSpan cond_neg(uint32_t r) const { return rule_part(r, 1); }
  AtomSpan adds(uint32_t r) const { return rule_part(r, 2); }
  AtomSpan dels(uint32_t r) const { return rule_part(r, 3); }

  AtomSpan init() const { return init_; }  // sorted
  AtomSpan goal_pos() const { return goal_pos_; }
  AtomSpan goal_neg() const { return goal_neg_; }

 private:
  friend class TaskBuilder;

  static std::string_view slice(const std::string& s, const std::vector<uint32_t>& begin, size_t i) {
    return std::string_view(s).substr(begin[i], begin[i + 1] - begin[i]);
  }
  static AtomSpan span(const std::vector<Atom>& v, uint32_t b, uint32_t e) { return AtomSpan(v.data() + b, e - b); }
  // Rule r's four lists are consecutive in rule_lits_: condition (positive,
  // negative), adds, deletes; the next rule's start ends the last one.
  AtomSpan rule_part(uint32_t r, int part) const { return span(rule_lits_, rule_begin_[4 * r + part], rule_begin_[4 * r + part + 1]); }

  std::string atom_names_, action_names_;
  std::vector<uint32_t> atom_name_begin_{0}, action_name_begin_{0};
  std::vector<int> action_cost_;
  std::vector<uint32_t> pre_begin_{0};      // 2 per action, plus the end
  std::vector<Atom> pre_lits_;
  std::vector<uint32_t> action_rules_{0};   // first rule of each action, plus the end
  std::vector<uint32_t> rule_action_;
  std::vector<uint32_t> rule_begin_{0};     // 4 per rule, plus the end
  std::vector<Atom> rule_lits_;
  std::vector<Atom> init_, goal_pos_, goal_neg_;
};

// Builds a Task. Atoms are declared first or interleaved with actions; the
// rules given after add_action belong to that action. Atom numbers out of
// range, negative costs or more than 2^32 - 1 literals throw
// std::invalid_argument / std::length_error (from build() at the latest).
//
// build() normalizes without changing the semantics: repeated literals go,
// rule conditions implied by the precondition go, rules whose condition
// contradicts the precondition or that have no effect go, all unconditional
// rules of an action merge into its first rule, and deletes of an atom the
// same rule (or the unconditional rule) adds go.
class TaskBuilder {
 public:
  Atom add_atom(std::string_view name);
  uint32_t add_action(std::string_view name, AtomList pre_pos, AtomList pre_neg = {}, int cost = 1);
  void add_rule(AtomList cond_pos, AtomList cond_neg, AtomList adds, AtomList dels);
  void add_effect(AtomList adds, AtomList dels) { add_rule({}, {}, adds, dels); }
  void set_init(AtomList atoms);
  void set_goal(AtomList pos, AtomList neg = {});

  size_t num_atoms() const { return task_.num_atoms(); }
  Task build() &&;

 private:
  void append(std::vector<Atom>& v, AtomList l);
  Task task_;
  size_t max_atom_plus_one_ = 0;
};

// Applies a plan from the initial state with a plain, independent reading of
// the semantics; used to check plans.
struct SimulationResult {
  bool applicable = false;   // every step's precondition held
  bool reaches_goal = false; // and the goal holds at the end
  size_t failed_step = 0;    // first inapplicable step when !applicable
  std::vector<Atom> final_state;  // true atoms, sorted (up to the failed step)
};
SimulationResult simulate(const Task& task, std::span<const uint32_t> plan);

}  // namespace search
