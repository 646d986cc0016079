/*
 * Selects the initial clauses that merges may use and records which of them matter to each goal
 * and precondition literal. With relevance on, setup_I_disjunctions() filters the clauses and then
 * has print_width() fill c_i, from which tags_in_merge() later gathers its tags. Tags are numbered
 * either by their own literal or, for whole initial states, from first_tag_var() up. All of this
 * is shared run state, which reset_disjunctions() empties.
 */
#include "tags/disjunctions.h"

#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "model/instance_db.h"
#include "tags/relevance.h"

namespace t0c {

namespace {
auto& disjunctions_set_up = tag_state.disjunctions_set_up;
auto& tags_in_merge_memo = tag_state.tags_in_merge_memo;

// Widening before the negation keeps the lowest int from overflowing where long is wider than int.
inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }

void print_width_of(const std::set<int>& literals, const char* kind, size_t& max_width) {
  for (int g : literals) {
    size_t count = 0;
    for (const clause& d : disjunctions)
      if (lit_accept_disjunction(g, d)) {
        ++count;
        // c_i holds sets, so a literal that is both goal and precondition gets no duplicates; one
        // that accepts nothing gets no entry.
        c_i[g].insert(d);
      }
    if (count > 0 && options.trace.verbose > 4)
      std::cout << "Width " << count << kind << (g < 0 ? "-" : "") << atoms[atom_of(g)] << "\n";
    if (count > max_width) max_width = count;
  }
}
}  // namespace

int first_tag_var() { return static_cast<int>(natoms) + 11; }

// Every literal of d must be relevant to lit, directly or through an observation; one that is not
// rejects the whole clause.
bool lit_accept_disjunction(int lit, const clause& d) {
  for (int c : d)
    if (!rel(c).count(lit) && !obs_relevant(c, lit)) return false;
  return true;
}

bool accept_disjunction(const clause& d) {
  bool accepted = false;
  for (int g : goal_literals)
    if (lit_accept_disjunction(g, d)) {
      accepted = true;
      break;
    }
  if (!accepted)
    for (int p : precs_literals)
      if (lit_accept_disjunction(p, d)) {
        accepted = true;
        break;
      }
  std::cout << (accepted ? "Accepted disjunction " : "Rejected disjunction ");
  pset(d);
  return accepted;
}

void setup_I_disjunctions() {
  if (disjunctions_set_up) return;
  disjunctions_set_up = true;
  KOVRIN_CHECK(disjunctions.empty());
  for (const ClauseView c : disj_orig) {
    const clause d = c.to_set();
    if (!options.tags.relevance || accept_disjunction(d)) disjunctions.push_back(d);
  }
  for (const clause& g : oneof)
    if (!options.tags.relevance || accept_disjunction(g)) disjunctions.push_back(g);
  if (options.tags.relevance) {
    for (int a : simple_unknown) {
      // An unknown atom in no clause still has two cases, a or -a, which this tautology lets a
      // merge cover.
      clause d{a, -a};
      if (accept_disjunction(d)) disjunctions.push_back(d);
    }
    // The widths are counted over the finished list, so this comes after the last push_back.
    print_width();
  }
  std::cout << "Final disjunctions: " << (options.tags.relevance ? 1 : 0) << "\n";
  for (const clause& d : disjunctions) pset(d);
  std::cout << "==== End of Final disjunctions: \n";
}

void print_width() {
  // The flag tells "no clause accepted" apart from "not computed yet", as c_i may stay empty in
  // both cases.
  c_i_calculated = true;
  size_t max_width = 0;
  print_width_of(goal_literals, " for goal literal ", max_width);
  print_width_of(precs_literals, " for precondition literal ", max_width);
  std::cout << "STAT Max-width: " << max_width << "\n";
}

void obtain_I_disjunctions() {
  setup_I_disjunctions();
  for (const clause& d : disjunctions)
    for (int x : d) {
      tag2index[{x}] = x;
      index2tag[x] = {x};
    }
}

void obtain_s0_disjunctions(const std::set<std::set<int>>& dnf) {
  disjunctions.emplace_back();
  clause& all_states = disjunctions.back();
  // With natoms 20, the first model gets index 31, the next 32, in the set's order.
  int index = first_tag_var();
  for (const std::set<int>& model : dnf) {
    all_states.insert(index);
    tag2index[model] = index;
    index2tag[index] = model;
    ++index;
  }
}

// The union of the clauses accepted for g is built on the first call and kept, so later changes to
// c_i go unseen until a reset. The trace line is printed on every call.
const std::set<int>& tags_in_merge(int g) {
  KOVRIN_CHECK(c_i_calculated);
  auto it = tags_in_merge_memo.find(g);
  if (it == tags_in_merge_memo.end()) {
    std::set<int> all;
    auto ci = c_i.find(g);
    if (ci != c_i.end())
      for (const clause& d : ci->second) all.insert(d.begin(), d.end());
    it = tags_in_merge_memo.emplace(g, std::move(all)).first;
  }
  std::cout << "For lit " << atoms[atom_of(g)] << "(" << g << ")" << " relevants tags are: ";
  std::string text;
  for (int x : it->second) append_lit_text(text, x);
  std::cout << text << "\n";
  return it->second;
}

void tags_in_merge(int g, std::set<int>& res) { res = tags_in_merge(g); }

void reset_disjunctions() {
  disjunctions.clear();
  tag2index.clear();
  index2tag.clear();
  c_i.clear();
  c_i_calculated = false;
  precs_and_goals.clear();
  // Left set, this flag would make the next setup return at once with an empty list.
  disjunctions_set_up = false;
  tags_in_merge_memo.clear();
}

}  // namespace t0c
