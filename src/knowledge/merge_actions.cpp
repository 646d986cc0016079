#include "knowledge/merge_actions.h"

#include <iostream>
#include <set>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace merge_act {

void create_one_merge(const std::string& prefix, const std::string& sufix, Act& a_p, unsigned oi, int extra_prec) {
  a_p.clear();
  a_p.index = actions_p.size();
  a_p.name.clear();
  if (options.contingent.enabled) a_p.name += "closure_";
  a_p.name += prefix;
  a_p.name += "_";
  a_p.name += std::to_string(oi);
  a_p.name += sufix;
  a_p.cost = options.knowledge.free_closures ? 0.0f : 1.0f;
  if (extra_prec != 0) a_p.prec.insert(extra_prec);
  if (options.trace.verbose > 4) std::cout << "Haciendo " << a_p.name << "\n";
}

int make_flag(unsigned index) {
  atoms_p.push_back("flagp_" + std::to_string(index));
  const int p = static_cast<int>(atoms_p.size()) - 1;
  flags.push_back(p);
  return p;
}

void require_copy(int base, const std::string& option, const std::string& copy) {
  if (base >= 0) return;
  std::cout.flush();
  std::cerr << "kovrin: " << option << " makes merge actions over the " << copy
            << " atoms, which only the tag translation (-t0) of a contingent problem creates; add -t0" << std::endl;
  end_run(ExitStatus::usage);
}

namespace {

const char* const kStaticDisj = "K-x1 & .. & K-xn -> K xi & -K-xi  (merge static disjunction)";
const char* const kFlaggedDisj = "K-x1&K-y1 & .. & K-xn&K-yn & {flagp(x)}? -> K xi & -K-xi  (merge disjunction)";
const char* const kProtect = "-K-C -> -Flagp    ( protect flag of merge pure act compilation )";
const char* const kOneofSupport = "K-x1 & .. & K-xn -> K xi & -K-xi  (merge static oneof)";
const char* const kOneofExclude = "K x1 -> K-x2 & .. & K-xn  (merge static oneof)";

// The rules of one call, written over the mapping f.
struct Rules {
  lit_map_f f;
  bool ramif;

  // The consequences of y becoming known, added to `eff`.
  void effects_of(int y, LiteralSet& eff) const {
    if (ramif)
      assert_lit(y, eff, false, true, false);
    else
      eff.insert(f(y));
  }

  // {f(-xj) : xj in group, xj not xi}
  std::set<int> others_false(const std::set<int>& group, int xi) const {
    std::set<int> c;
    for (int xj : group)
      if (xj != xi) c.insert(f(-xj));
    return c;
  }
};

When make_rule(const char* comment, std::set<int> prec) {
  When w;
  w.comment = comment;
  w.prec = std::move(prec);
  return w;
}

// A rule that cannot conclude anything new is left out: one whose single
// condition literal is among its effects (a tautological group such as
// {x, -x}), and one without effects (the exclusion rule of a one-literal
// group), which addWhen must not receive.
bool worth_adding(const When& w) {
  if (w.eff.empty()) return false;
  if (w.prec.size() == 1 && w.eff.count(*w.prec.begin())) return false;
  return true;
}

void add_rules(Act& merge, std::vector<When>& rules) {
  for (When& w : rules) {
    if (!worth_adding(w)) continue;
    if (options.trace.verbose > 9) {
      std::cout << "Agregando When: \n";
      w.dumpPDDL(std::cout, name_l, "   ");
    }
    merge.addWhen(w);
  }
  rules.clear();
}

// Adds to the translated actions the rules that delete the flag p whenever a
// conditional effect may make xi false without making another member of D
// true. A conditional effect that has xi besides -xi among its effects (the
// instance database rejects complementary unconditional effects only; a
// quantified effect over pairs of equal objects yields such ones, as in
// cube) gets its protection rule too: xi is not another member, and
// deleting the flag only loses merges.
void protect_flag(const std::set<int>& D, int xi, int p, lit_map_f f) {
  const IndexList breakers = whenEffLit(-xi);  // a copy: later lookups may grow the index
  for (unsigned k : breakers) {
    const When& w = whenAt(k);
    bool keeps = false;
    for (int e : w.eff)
      if (e != xi && D.count(e)) {
        keeps = true;
        break;
      }
    if (keeps) continue;
    When pr;
    pr.comment = kProtect;
    for (int c : w.prec) pr.prec.insert(-f(-c));
    pr.eff.insert(-p);
    KOVRIN_CHECK(w.father < actions_p.size());
    Act& owner = actions_p[w.father];
    owner.addWhen(pr);
  }
}

}  // namespace

void make_merge_act(const std::string& sufix, int (*f)(int), bool allow_flag, bool asume_static, bool ramif,
                    bool use_activate, bool use_oneof) {
  setup_from_oneof();
  Phase phase("make_merge_act()");

  const int activation = (options.merges.active_pred && use_activate) ? k(active_pred_n) : 0;
  if (options.trace.verbose > 0) std::cout << "Using oneof as XOR for conclude by unit propagation\n";

  Act merge;
  create_one_merge("mergep_", sufix, merge, 0, activation);

  const Rules r{f, ramif};
  std::vector<When> rules;

  unsigned n = 0;
  for (const ClauseView c : disj) {
    const std::set<int> D = c.to_set();
    const bool is_static = asume_static || disjunction_is_static(D, false);
    if (is_static) {
      for (int xi : D) {
        When w = make_rule(kStaticDisj, r.others_false(D, xi));
        r.effects_of(xi, w.eff);
        rules.push_back(std::move(w));
      }
    } else if (allow_flag) {
      const int p = make_flag(n);
      for (int xi : D) {
        When w = make_rule(kFlaggedDisj, r.others_false(D, xi));
        w.prec.insert(p);
        r.effects_of(xi, w.eff);
        rules.push_back(std::move(w));
        protect_flag(D, xi, p, f);
      }
    } else {
      continue;
    }
    add_rules(merge, rules);
    ++n;
  }

  if (use_oneof) {
    for (const std::set<int>& O : oneof) {
      if (!oneof_is_static(O)) continue;
      for (int xi : O) {
        When support = make_rule(kOneofSupport, r.others_false(O, xi));
        r.effects_of(xi, support.eff);
        rules.push_back(std::move(support));

        When exclude = make_rule(kOneofExclude, {f(xi)});
        for (int xj : O)
          if (xj != xi) r.effects_of(-xj, exclude.eff);
        rules.push_back(std::move(exclude));
      }
      add_rules(merge, rules);
    }
  }

  if (merge.conds.size() > 0) actions_p.push_back(std::move(merge));
}

}  // namespace merge_act
