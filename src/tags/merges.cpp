/*
 * Builds a merge action in two halves, so the caller can add conditions to the rule before it is
 * moved into the action and stored.
 */
#include "tags/merges.h"

#include "base/options.h"
#include "knowledge/basic_translation.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace t0c {

void start_merge(int l, size_t& merge_num, Act& a, When& w) {
  // The index holds only if nothing joins actions_p before finish_merge appends this action.
  a.index = actions_p.size();
  a.cost = options.knowledge.free_closures ? 0.0f : 1.0f;
  a.name = options.contingent.enabled ? "closure_merge_" : "merge_";
  if (l < 0) a.name += "-";
  a.name += atoms[static_cast<size_t>(l < 0 ? -l : l)];
  a.name += "___" + std::to_string(++merge_num);
  w.comment = "merge l//xi";
  assert_lit(l, w.eff, true, options.tags.full_propagation, false);
}

void finish_merge(Act& a, When& w) {
  a.addWhen(std::move(w));
  actions_p.push_back(std::move(a));
}

}  // namespace t0c
