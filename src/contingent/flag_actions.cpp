/*
 * Appends planner actions to actions_p that stand for no action of the input problem. The flag
 * actions form a cycle: COLLECT_GOAL needs every goal literal known and adds the atom that HABILCL
 * requires, HABILCL raises the active flag, and UNHABIL lowers it again. The assumption actions
 * let a plan settle a tag literal whose value is still unknown.
 */
#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "contingent/t0c_cont.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "tags/tag_computation.h"

namespace t0c_cont {

void create_one_action(const std::string& name, const std::set<int>& prec, const std::set<int>& eff) {
  Act a;
  // Must be read before the push: the index of an action is its position in actions_p.
  a.index = actions_p.size();
  a.ground = 0;
  a.name = name;
  a.cost = options.knowledge.free_closures ? 0.0f : 1.0f;
  a.prec = prec;
  a.eff = eff;
  actions_p.push_back(std::move(a));
}

void create_flag_actions() {
  KOVRIN_CHECK(options.contingent.active_pred);
  std::set<int> habil_eff = {k(active_pred_n), -k(-active_pred_n)};
  if (t0_fail_pred_n >= 0) habil_eff.insert(-t0_fail_pred_n);
  create_one_action("HABILCL", {k(all_end_pred_n)}, habil_eff);
  create_one_action("UNHABIL", {k(active_pred_n)}, {k(-active_pred_n), -k(active_pred_n)});
  std::set<int> goal;
  for (int g : goal_literals) goal.insert(k(g));
  create_one_action("COLLECT_GOAL", goal, {k(all_end_pred_n)});
}

void create_assumptions() {
  KOVRIN_CHECK(options.contingent.assumptions);
  const std::set<int>& tag_lits = t0c::all_tags;
  if (options.trace.verbose > 4) std::cout << "AA  ASSUMPTIONS on all tags " << tag_lits.size() << "\n";
  for (int e : tag_lits) {
    const std::string& atom = atoms[static_cast<size_t>(e < 0 ? -e : e)];
    std::cout << "assuming_" << atom << "(" << e << ") ";
    Act a;
    a.index = actions_p.size();
    a.ground = 0;
    // A literal and its negation may both be tags: the negative one's name
    // marks the sign so that no two actions share a name.
    a.name = (e < 0 && tag_lits.count(-e)) ? "ASSUMING_-" + atom : "ASSUMING_" + atom;
    a.is_observation = false;
    // The price grows with the number of tags: with six tags each assumption costs 6, against 1
    // for a flag action, or 0 under -ncc.
    a.cost = static_cast<float>(tag_lits.size());
    a.prec = {-k(e), -k(-e)};
    a.eff = {k(-e), -k(e)};
    actions_p.push_back(std::move(a));
  }
  std::cout << "\n";
}

}  // namespace t0c_cont
