/*
 * Translates each observation action into its counterpart in observations_p. The preconditions are
 * mapped first; then, as the options choose, come rules that make both values of an observed
 * literal possible, or two branches, one per outcome. Both forms may be added to the same action.
 * The conditional effects of the branches are built by create_observations_when, whose sign
 * argument picks the outcome.
 */
#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "contingent/t0c_cont.h"
#include "grounding/reachability.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace t0c_cont {

namespace {

// static_atoms holds positive atom numbers, so the sign is stripped first: -7 is looked up as 7.
inline bool is_static(int x) { return static_atoms.count(x < 0 ? -x : x) != 0; }

// The deterministic form: an observation of x, unknown either way, makes
// both values possible and records that x was observed.
void add_deterministic_rules(const Act& a, Act& a_p) {
  for (int x : a.eff) {
    When w;
    w.comment = "-K x & -K -x =>  Mx & M-x & Ox";
    // The rule fires only while neither value is known, so observing a literal again after its
    // value is known changes nothing.
    w.prec = {-k(x), -k(-x)};
    w.eff = {m(x), m(-x)};
    // A static atom keeps the value it had at time 0, so what becomes possible now may be recorded
    // for time 0 too.
    if (((options.contingent.k0_prop && is_static(x)) || (x < 0 && is_static(x))) && has_m0_copy()) {
      w.eff.insert(m0(x));
      w.eff.insert(m0(-x));
    }
    // obs ignores the sign, so x and -x share one observation atom. It must have been registered,
    // or the check in obs fails.
    if (options.contingent.obs_atoms) w.eff.insert(obs(x));
    a_p.addWhen(std::move(w));
  }
}

// The non-deterministic form: one branch per value of the observed literals.
void add_branches(const Act& a, Act& a_p, const std::string& mod_m, lit_map_f f_m, const std::string& mod_k,
                  lit_map_f f_k) {
  if (options.trace.verbose > 4) std::cout << "QRZ creando... obs nonder\n";
  LiteralSet e1, e2;
  Conds c1, c2;
  // With effects {3, -5}, e1 gets the assertions of 3 and -5, and e2 those of -3 and 5.
  for (int x : a.eff) {
    assert_lit(x, e1, false, true, false);
    assert_lit(-x, e2, false, true, false);
  }
  for (const When& w : a.conds) {
    // The M rule needs the M copy; runs without it leave the rule out.
    if (options.contingent.m) {
      When possible;
      create_observations_when(w, possible, mod_m, f_m, 0);
      if (!possible.eff.empty()) a_p.addWhen(std::move(possible));
    }
    When observed_true, observed_false;
    create_observations_when(w, observed_true, mod_k, f_k, 1);
    create_observations_when(w, observed_false, mod_k, f_k, -1);
    if (!observed_true.eff.empty()) c1.addWhen(std::move(observed_true), -1);
    if (!observed_false.eff.empty()) c2.addWhen(std::move(observed_false), -1);
  }
  a_p.addBranch(e1, c1);
  a_p.addBranch(e2, c2);
}

}  // namespace

// A sign of 1 concludes the effects, -1 their negations and 0 both. For the effect 4 under m, sign
// 0 gives m(4) and m(-4).
void create_observations_when(const When& w, When& w_p1, const std::string& mod, lit_map_f f, int sign) {
  w_p1.comment = mod + "C -> " + mod + "L & -" + mod + "-L     (" + mod + "_0)";
  for (int c : w.prec) w_p1.prec.insert(f(c));
  // Literals under k go through assert_lit, while other maps insert just the mapped atom. The
  // choice compares function addresses, so a wrapper around k would not count as k.
  const bool is_k = f == &k;
  for (int e : w.eff) {
    if (sign >= 0) {
      if (is_k)
        assert_lit(e, w_p1.eff, false, true, false);
      else
        w_p1.eff.insert(f(e));
    }
    if (sign <= 0) {
      if (is_k)
        assert_lit(-e, w_p1.eff, false, true, false);
      else
        w_p1.eff.insert(f(-e));
    }
  }
}

void create_observations(const std::string& mod_m, lit_map_f f_m, const std::string& mod_k, lit_map_f f_k) {
  if (!options.contingent.obs_nondeter && !options.contingent.obs_determ) return;
  // Both vectors share their indices, and slot 0 stays unfilled because the loops start at 1.
  observations_p.resize(observations.size());
  for (size_t i = 1; i < observations.size(); ++i) {
    KOVRIN_CHECK(observations[i].is_observation);
    observations_p[i].index = observations[i].index;
    observations_p[i].name = observations[i].name;
    observations_p[i].is_observation = true;
  }
  for (size_t i = 1; i < observations.size(); ++i) {
    const Act& a = observations[i];
    Act& a_p = observations_p[i];
    // Without k_preconds a precondition need only be possible, and with neither option it is left
    // out.
    for (int p : a.prec) {
      if (options.contingent.k_preconds)
        a_p.prec.insert(k(p));
      else if (options.contingent.m)
        a_p.prec.insert(m(p));
    }
    if (options.contingent.obs_determ) add_deterministic_rules(a, a_p);
    if (options.contingent.obs_nondeter) add_branches(a, a_p, mod_m, f_m, mod_k, f_k);
  }
}

void create_observations_heur() { create_observations("m", m, "k", k); }

bool has_m0_copy() { return m0_base >= 0; }

}  // namespace t0c_cont
