/*
 * Builds the actions in actions_p from those in actions, rewriting literals through k and the
 * mappings registered with add_assert_lit. make_k_0 has the copied atoms and the target actions
 * created first, then fills in preconditions, effects and conditional rules, with actions_p[i]
 * matching actions[i]. The shared k_base is switched for the calls to k and put back afterwards.
 * check_contradiction appends one more action, and del_neg_effects strips whatever actions_p holds
 * when it is called.
 */
#include "knowledge/basic_translation.h"

#include <deque>
#include <utility>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/merge_actions.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace {
// The timing stack keeps a pointer to the phase name, so the texts of
// dynamically named phases live until the process ends.
const char* keep_phase_name(std::string name) {
  // A deque never moves its elements on push_back, so pointers handed out earlier stay valid; a
  // vector could relocate short strings and their text.
  static std::deque<std::string> names;
  names.push_back(std::move(name));
  return names.back().c_str();
}

// k(l), checked to address an existing translated atom.
inline int k_checked(int l) {
  const int x = k(l);
  // The cast turns a negative result into a huge index, so it fails the check too.
  KOVRIN_CHECK(static_cast<size_t>(x) < atoms_p.size());
  return x;
}
}  // namespace

// assert_lit emits only through registered mappings, so k has to be registered as well.
void add_assert_lit(lit_map_f f) { assert_lit_func.push_back(f); }

void assert_lit(int lit, LiteralSet& eff, bool do_cancel, bool do_prop, bool do_delete) {
  for (lit_map_f f : assert_lit_func) {
    const bool is_k = f == &k;
    eff.insert(f(lit));
    // With k and lit 5, this adds -k(-5) beside k(5). Mappings other than k get the pair even when
    // do_delete is false.
    if (do_delete || !is_k) eff.insert(-f(-lit));
    if (do_prop && is_k && options.tags.enabled) {
      KOVRIN_CHECK(tag_rules.support != nullptr);
      tag_rules.support(lit, eff, do_cancel);
    }
  }
}

void make_k_0_prec(const std::string& /*mod*/, int base) {
  KOVRIN_CHECK(actions_p.size() >= actions.size());
  const int saved = k_base;
  k_base = base;
  for (size_t i = 1; i < actions.size(); ++i) {
    if (i + 4 < actions.size()) {
      prefetch_act(actions[i + 4]);
      __builtin_prefetch(&actions_p[i + 4].prec, 1);
    }
    Act& ap = actions_p[i];
    for (int p : actions[i].prec) ap.prec.insert(k_checked(p));
  }
  k_base = saved;
}

void make_k_0(const std::string& mod, int& base, bool use_cancel, bool trans_prec) {
  auto done = k_0_done.find(mod);
  // A repeated mod returns before anything is touched, so its rules are not added twice and base
  // keeps the caller's value.
  if (done != k_0_done.end() && done->second) return;
  k_0_done[mod] = true;

  Phase phase(keep_phase_name("make_k_0(" + mod + ")"));
  create_copy_atoms(mod, base);
  const int saved = k_base;
  // Set after create_copy_atoms has been handed base, and before any call to k below.
  k_base = base;
  create_actions_p();
  KOVRIN_CHECK(actions_p.size() >= actions.size());
  if (trans_prec) make_k_0_prec(mod, base);

  // Made once: each rule then shares the text instead of looking it up.
  const Comment support_comment(mod + "C -> " + mod + "L & -" + mod + "-L     (" + mod + "_0)");
  const Comment cancel_comment("-" + mod + "-C -> -" + mod + "-L        (" + mod + "_0)");

  old_num_lit_eff = 0;
  for (size_t i = 1; i < actions.size(); ++i) {
    // The actions and their rules are far apart in memory: fetched ahead.
    if (i + 4 < actions.size()) {
      prefetch_act(actions[i + 4]);
      __builtin_prefetch(&actions_p[i + 4].conds, 1);
      __builtin_prefetch(actions[i + 2].conds.conds.data());
    }
    const Act& a = actions[i];
    Act& ap = actions_p[i];
    for (int l : a.eff) {
      k_checked(l);
      k_checked(-l);
      assert_lit(l, ap.eff, true, true, true);
    }
    // Counts source effects, not translated ones: two plain effects and one rule with three add 5.
    old_num_lit_eff += a.eff.size();
    // Room for a support and a cancellation rule per conditional effect.
    ap.conds.conds.reserve(ap.conds.size() + (use_cancel ? 2 : 1) * a.conds.size());

    for (const When& w : a.conds) {
      old_num_lit_eff += w.eff.size();
      When support;
      support.comment = support_comment;
      for (int c : w.prec) support.prec.insert(k_checked(c));
      for (int l : w.eff) {
        k_checked(l);
        k_checked(-l);
        assert_lit(l, support.eff, true, false, true);
      }
      ap.addWhen(std::move(support));
    }

    if (!use_cancel) continue;
    for (const When& w : a.conds) {
      When cancel;
      cancel.comment = cancel_comment;
      // A rule 3 -> 5 becomes -k(-3) -> -k(-5) here, while its support rule reads k(3) -> k(5),
      // -k(-5).
      for (int c : w.prec) cancel.prec.insert(-k_checked(-c));
      for (int l : w.eff) {
        cancel.eff.insert(-k_checked(-l));
        if (options.tags.enabled) {
          KOVRIN_CHECK(tag_rules.cancellation != nullptr);
          tag_rules.cancellation(l, cancel.eff);
        }
      }
      ap.addWhen(std::move(cancel));
    }
  }

  k_base = saved;
}

void check_contradiction(const std::string& prefix, lit_map_f f) {
  // The size before the push is the new atom's index.
  t0_fail_pred_n = static_cast<int>(atoms_p.size());
  atoms_p.push_back("T0_FAIL" + prefix);
  atoms_p_not_todel.insert(t0_fail_pred_n);
  atoms_to_keep_name.insert(t0_fail_pred_n);

  Act a;
  merge_act::create_one_merge("check_contradiction", prefix, a, 0, 0);
  // One rule per atom: f(x) and f(-x) holding together make the fail atom true.
  for (unsigned x = 1; x <= natoms; ++x) {
    const int l = static_cast<int>(x);
    When w;
    w.prec.insert(f(l));
    w.prec.insert(f(-l));
    w.eff.insert(t0_fail_pred_n);
    a.addWhen(w);
  }
  actions_p.push_back(std::move(a));
}

void del_neg_effects() {
  Phase phase("del_neg_effects()");
  for (size_t i = 1; i < actions_p.size(); ++i) {
    Act& ap = actions_p[i];
    // Literal sets are ordered: the negative literals come first.
    ap.eff.erase(ap.eff.begin(), ap.eff.lower_bound(0));
    for (When& w : ap.conds) {
      w.eff.erase(w.eff.begin(), w.eff.lower_bound(0));
      // The rule is only marked unused, so the loop and the positions of the others are
      // undisturbed.
      if (w.eff.empty()) w.used = false;
    }
  }
}
