/*
 * Builds closure actions that combine a literal known under a one-literal tag with knowledge about
 * the tag or the literal. merge_imply_l_tags walks the tag table up to three times, for the K, M
 * and observation atoms, and passes do_merge_imply the functions that map a literal to the wanted
 * copy. Passes that meet the same literal and tag share one action, found by name in merge_done,
 * and each adds its own conditional effects to it.
 */
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "base/errors.h"
#include "base/options.h"
#include "contingent/t0c_cont.h"
#include "grounding/reachability.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "tags/tag_computation.h"
#include "tags/tagged_atoms.h"

namespace t0c_cont {

namespace {

auto& merge_done = contingent_state.merge_done;

std::string signed_atom_name(int l) { return (l < 0 ? "-" : "") + atoms[static_cast<size_t>(std::abs(l))]; }

// Runs `pass` over every literal of the tag table (optionally only observed
// ones) and each of its single-literal tags.
template <class Pass>
void for_each_single_tag(bool only_observable, Pass pass) {
  for (auto& [l, T] : t0c::tags) {
    if (only_observable && !atoms_observable.count(std::abs(l))) continue;
    for (const std::set<int>& t : T)
      if (t.size() < 2) pass(l, t);
  }
}

}  // namespace

void do_merge_imply(int l, const std::set<int>& tag, lit_map_f f_l, lit_map_f f_tag, bool is_k, bool do_from_knl,
                    bool do_from_tag, int extra_cond) {
  if (!do_from_knl && !do_from_tag) return;
  KOVRIN_CHECK(tag.size() == 1);
  const int t = *tag.begin();
  const std::string name = "closure_merge_imply_" + signed_atom_name(l) + "__" + signed_atom_name(t);

  const int known_under_tag = t0c::tagged_t0c(l, tag);
  Act fresh;
  Act* a = &fresh;
  auto done = merge_done.find(name);
  if (done != merge_done.end()) {
    a = &actions_p[done->second];
  } else {
    // This is the position the action takes at the push below, and merge_done records it at once,
    // so no other action may be appended in between.
    fresh.index = actions_p.size();
    fresh.ground = 0;
    fresh.name = name;
    fresh.cost = options.knowledge.free_closures ? 0.0f : 1.0f;
    fresh.prec.insert(known_under_tag);
    atoms_p_not_todel.insert(std::abs(known_under_tag));
    merge_done.emplace(name, fresh.index);
  }

  if (do_from_tag) {
    // Forward direction: with literal 5 tagged by 3, f_tag(3) yields f_l(5).
    When w;
    w.comment = "merge ktag";
    w.prec.insert(f_tag(t));
    if (extra_cond != 0) w.prec.insert(extra_cond);
    w.eff.insert(f_l(l));
    if (is_k) assert_lit(l, w.eff, false, options.tags.full_propagation, false);
    // The action already requires this atom, so adding it again would change nothing; an effect
    // left empty is not stored.
    w.eff.erase(known_under_tag);
    if (!w.eff.empty()) a->addWhen(std::move(w));
  }
  if (do_from_knl) {
    // Reverse direction of the same implication: if 5 follows from 3 and f_l(-5) holds, then 3 is
    // ruled out and f_tag(-3) is concluded.
    When w;
    w.comment = "merge k0-l";
    w.prec.insert(f_l(-l));
    if (extra_cond != 0) w.prec.insert(extra_cond);
    w.eff.insert(f_tag(-t));
    if (is_k && options.contingent.k0_prop && static_atoms.count(std::abs(t)) && has_m0_copy()) w.eff.insert(m0(-t));
    a->addWhen(std::move(w));
  }
  if (a == &fresh) actions_p.push_back(std::move(fresh));
}

void merge_imply_l_tags() {
  if (!options.contingent.enabled) return;
  const int active = options.contingent.active_pred ? k(active_pred_n) : 0;
  for_each_single_tag(false, [&](int l, const std::set<int>& t) {
    do_merge_imply(l, t, k, k0, true, options.contingent.knl_imply, options.contingent.kt_imply, active);
  });
  if (!options.contingent.m) return;
  for_each_single_tag(false, [&](int l, const std::set<int>& t) {
    // With observation atoms in use, the reverse rule is left to the last pass, which covers
    // observable literals only.
    do_merge_imply(l, t, m, m0, false, options.contingent.mnl_imply && !options.contingent.obs_atoms, options.contingent.mt_imply, 0);
  });
  // The observation rules conclude M0 atoms: without the M0 copy they are
  // left out.
  if (!options.contingent.obs_atoms || !has_m0_copy()) return;
  for_each_single_tag(true, [&](int l, const std::set<int>& t) { do_merge_imply(l, t, obs, m0, false, true, false, 0); });
}

void reset_contingent() {
  atoms_observable.clear();
  observable_to_O.clear();
  // The entries are positions in actions_p; one kept after that list is rebuilt would attach
  // effects to an unrelated action.
  merge_done.clear();
}

}  // namespace t0c_cont
