/*
 * Feeds a task builder in a fixed order: atoms, then each action followed by its effects and
 * rules, then the initial state and the goal. Signed literals become separate lists of positive
 * and negative atoms, held in buffers that are refilled for each action.
 */
#include "output/task_export.h"

#include <vector>

#include "base/options.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "output/initial_state.h"

namespace {

// Literal lists split by sign, reused across actions.
struct Split {
  std::vector<search::Atom> pos, neg;
  void clear() {
    pos.clear();
    neg.clear();
  }
  // Negative literals are dropped under delete-free output, as the files do.
  template <class Lits>
  void fill(const Lits& lits, bool keep_negative = true) {
    // {4, -7} gives pos {4} and neg {7}; without keep_negative, neg stays empty.
    clear();
    for (int l : lits) {
      if (l > 0)
        pos.push_back(static_cast<search::Atom>(l));
      else if (keep_negative)
        neg.push_back(static_cast<search::Atom>(-l));
    }
  }
};

bool has_positive(const LiteralSet& lits) {
  for (int l : lits)
    if (l > 0) return true;
  return false;
}

}  // namespace

search::Task export_task() {
  search::TaskBuilder b;
  b.add_atom(dummy_pred);
  // Atoms marked as deleted are added too: skipping one would shift the later numbers, and
  // literals are cast to atom numbers unchanged.
  for (size_t x = 1; x < atoms_p.size(); ++x) b.add_atom(atoms_p[x]);

  Split pre, cond, eff;
  const bool keep_deletes = !options.output.delete_free;
  for (size_t i = 1; i < actions_p.size(); ++i) {
    const Act& a = actions_p[i];
    // Counted before deletes are dropped, so under delete-free output an action that only deletes
    // is still added, without effects.
    size_t n_effects = a.eff.size();
    for (const When& w : a.conds)
      if (w.used) ++n_effects;
    if (n_effects == 0) continue;  // not written either
    pre.fill(a.prec);
    b.add_action(a.name, pre.pos, pre.neg);
    eff.fill(a.eff, keep_deletes);
    if (!eff.pos.empty() || !eff.neg.empty()) b.add_effect(eff.pos, eff.neg);
    for (const When& w : a.conds) {
      // Under delete-free output an effect that only deletes does nothing.
      if (!w.used || (options.output.delete_free && !has_positive(w.eff))) continue;
      // Conditions, like preconditions, keep their negative literals even under delete-free
      // output.
      cond.fill(w.prec);
      eff.fill(w.eff, keep_deletes);
      b.add_rule(cond.pos, cond.neg, eff.pos, eff.neg);
    }
  }

  std::vector<search::Atom> init{0};
  if (options.contingent.enabled && options.contingent.fail_check && t0_fail_pred_n > 0 &&
      static_cast<size_t>(t0_fail_pred_n) < atoms_p.size())
    init.push_back(static_cast<search::Atom>(t0_fail_pred_n));
  initial_state::for_each(
      [&](int x) {
        // The list carries no signs, so a negative literal must not enter it.
        if (x > 0) init.push_back(static_cast<search::Atom>(x));
      },
      [](const char*) {});
  b.set_init(init);

  std::vector<search::Atom> goal_pos, goal_neg;
  for (int g : goal_literals) {
    // The sign of k(g), not that of g, picks the list.
    const int x = k(g);
    (x > 0 ? goal_pos : goal_neg).push_back(static_cast<search::Atom>(x > 0 ? x : -x));
  }
  b.set_goal(goal_pos, goal_neg);
  return std::move(b).build();
}
