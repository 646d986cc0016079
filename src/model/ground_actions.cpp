// The ground actions and observations: one per applicable instance, or one
// per distinct disjunct of a disjunctive precondition. As each action is
// built, its effects are guarded by its precondition (contingent problems)
// and its conflicting effects noted, while it is still in cache; doing so in
// a later pass would register the conditional effects in another order.
// Room for every instance is reserved once; precondition literals are
// marked and entered into precs_literals at the end.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/reachability.h"
#include "model/conflicting_effects.h"
#include "model/instance_db.h"
#include "model/instance_db_internal.h"
#include "model/operator_instances.h"
#include "pddl/parse_tree.h"

namespace instance_build {

namespace {

auto& built_conflicts = instance_tables.built_conflicts;
auto& conflicts_checked = instance_tables.conflicts_checked;

// On contingent problems the precondition of a ground action also guards
// each of its effects, all made conditional; effects whose condition then
// contradicts itself can never fire and are dropped.
void guard_effects_by_precondition(Act& a) {
  if (!(options.contingent.enabled || observation_detected) || options.tags.width_only) return;
  if (a.prec.empty()) return;

  When unconditional;
  unconditional.eff = std::move(a.eff);
  a.eff.clear();
  if (!unconditional.eff.empty()) a.addWhen(std::move(unconditional));

  Conds fresh;
  for (When& w : a.conds) {
    w.prec.insert(a.prec.begin(), a.prec.end());
    bool contradictory = false;
    for (int c : w.prec)
      if (c > 0) break;
      else if (w.prec.count(-c)) {
        contradictory = true;
        break;
      }
    if (!contradictory) fresh.addWhen(std::move(w), -1);
  }
  a.conds = std::move(fresh);
}

void note_conflicts(const Act& a) {
  for (int p : conflicting_atoms(a)) built_conflicts.push_back({a.index, p});
}

bool has_zero(const LiteralSet& s) { return s.count(0) != 0; }

bool applicable_action(const Act& a) {
  if (has_zero(a.prec) || has_zero(a.eff)) return false;
  for (const When& w : a.conds)
    if (has_zero(w.prec) || has_zero(w.eff)) return false;
  return !complementary_pair(a.prec) && !complementary_pair(a.eff);
}

// One ground action (or observation) per disjunct of the precondition that
// can hold; copies that would require the same literals as an earlier one
// are left out. Every copy keeps `ground` = g.
void build_copies(size_t g, schema_t* schema, CopyNames& names, const AtomMarks& reachable,
                  const AtomMarks& static_positive, LiteralMarks& prec_literals) {
  const grounded_schema_t& gs = grounded_schema[g];
  const std::string base = action_name(gs);
  std::vector<LiteralSet> kept;
  ground2action[g] = -1;
  for (size_t k = 1; k <= schema->prec_disjuncts.size(); ++k) {
    Act a;
    a.index = actions.size();
    a.ground = g;
    a.cost = 1.0f;
    const bool done =
        operatorAtomsWhenMarked(schema, gs.parameters_, a, &r2a, reachable, &static_positive, static_cast<int>(k));
    const bool applicable = done && applicable_action(a) &&
                            std::find(kept.begin(), kept.end(), a.prec) == kept.end();
    if (options.trace.verbose > 19)
      std::cout << "Action (" << g << ") disjunct " << k << " \n"
                << operator_text(gs) << (applicable ? " active " : " inactive ") << "\n";
    if (!applicable) continue;
    kept.push_back(a.prec);
    a.name = names.make(base, static_cast<int>(k));
    if (!schema->is_observation) {
      a.is_observation = false;
      if (ground2action[g] < 0) ground2action[g] = static_cast<int>(a.index);
      guard_effects_by_precondition(a);
      note_conflicts(a);
      for (int l : a.prec) prec_literals.add(l);
      actions.push_back(std::move(a));
      action_disjunct.push_back(static_cast<int>(k));
    } else {
      a.is_observation = true;
      ground2action[g] = 0;
      if (options.trace.verbose > 19) std::cout << "Observation " << a.name << " saved\n";
      observations.push_back(std::move(a));
      observation_disjunct.push_back(static_cast<int>(k));
    }
  }
}

}  // namespace

void build_actions(const std::vector<int>& reachable_list) {
  actions.emplace_back();
  actions.back().name = "NO ACTION";
  observations.emplace_back();
  observations.back().name = "NO OBSERVATION";
  ground2action.assign(grounded_schema.size(), 0);
  std::cout << "Reachable " << reachable_list.size() << "\n";

  action_disjunct.assign(1, 0);
  observation_disjunct.assign(1, 0);
  built_conflicts.clear();
  // Room for every instance up front: growing by doubling would hold two
  // copies of a large action list at once.
  // Without observation schemas every instance counts: no pass over them.
  const bool observing = std::any_of(_low_schemaTable.begin(), _low_schemaTable.end(),
                                     [](const schema_t* s) { return s && s->is_observation; });
  size_t instances = grounded_schema.size();
  if (observing) {
    instances = 0;
    for (const grounded_schema_t& gs : grounded_schema)
      if (!_low_schemaTable[gs.schema_]->is_observation) ++instances;
  }
  actions.reserve(actions.size() + instances);
  CopyNames copyNames;
  const AtomMarks reachable(reachable_list), static_positive(static_positive_atoms);
  // Entered into precs_literals at the end, not one tree insertion each.
  LiteralMarks prec_literals;
  OperatorWalks walks;
  ActionNames names;
  for (size_t g = 0; g < grounded_schema.size(); ++g) {
    const grounded_schema_t& gs = grounded_schema[g];
    KOVRIN_CHECK(gs.schema_ >= 0 && static_cast<size_t>(gs.schema_) < _low_schemaTable.size());
    schema_t* schema = _low_schemaTable[gs.schema_];
    if (schema->prec_dnf) {
      build_copies(g, schema, copyNames, reachable, static_positive, prec_literals);
      continue;
    }
    const size_t n = actions.size() - 1;
    // Built in its place; taken back when it is not an action.
    Act& a = actions.emplace_back();
    a.index = n + 1;
    a.ground = g;
    a.cost = 1.0f;
    const bool done =
        operatorAtomsWhenMarked(schema, gs.parameters_, a, &r2a, reachable, &static_positive, 0, &walks);
    const bool applicable = done && applicable_action(a);
    if (options.trace.verbose > 19)
      std::cout << "Action (" << g << ") \n"
                << operator_text(gs) << (applicable ? " active " : " inactive ") << "\n";
    if (!applicable) {
      ground2action[g] = -1;
      actions.pop_back();
      continue;
    }
    a.name = names(gs);
    if (!schema->is_observation) {
      a.is_observation = false;
      ground2action[g] = static_cast<int>(n + 1);
      guard_effects_by_precondition(a);
      note_conflicts(a);
      for (int l : a.prec) prec_literals.add(l);
      action_disjunct.push_back(0);
    } else {
      a.is_observation = true;
      if (options.trace.verbose > 19) std::cout << "Observation " << a.name << " saved\n";
      observations.push_back(std::move(a));
      actions.pop_back();
      observation_disjunct.push_back(0);
    }
  }
  prec_literals.insert_into(precs_literals);
  conflicts_checked = actions.size();
  std::cout << "GENERAL: number of actions = " << actions.size() - 1 << "\n";
}

}  // namespace instance_build

using namespace instance_build;

std::vector<EffectConflict> action_conflicts() {
  // Later changes add the dummy atom to preconditions, which no condition
  // mentions, and append actions, which are looked at here.
  std::vector<EffectConflict> found;
  size_t from = 1;
  if (conflicts_checked <= actions.size()) {
    found = built_conflicts;
    from = std::max<size_t>(from, conflicts_checked);
  }
  for (size_t i = from; i < actions.size(); ++i)
    for (int p : conflicting_atoms(actions[i])) found.push_back({i, p});
  return found;
}
