// The K_1 dynamic translation: split rules that label the effects
// of conditional effects conditioned on one-of literals, one merge action per
// flag, and the protection rules that delete a flag when an action may undo
// what its merge concluded.
#include <iostream>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "logic/cartesian.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace lxi {

namespace {

const char* const kRule1 = "l/x1y1 & .. & l/xnyn & flag(l,xy) -> K l & -K-l   (K_1 dynamic)";
const char* const kRule2 = "K-x1&K-y1 & .. & K-xn&K-yn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)";
const char* const kRule3 = "K-x1&K-y1 & .. l/xiyj .. & K-xn&K-yn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)";
const char* const kRule4 = "l/x1y1 & .. K-xi K-yj .. & l/xnyn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)";
const char* const kProtectA = "-K-C -> -Flag(L,xy)    (K_1 dynamic / protect rule (a))";
const char* const kProtectB = "-K-C -> -Flag(L,xy)    (K_1 dynamic / protect rule (b))";
const char* const kProtectC = "-K-C & -Kxi & L/xkxi -> -Flag(L,xy)    (K_1 dynamic / protect rule (c))";

const std::string& atom_name(int l) { return atoms[static_cast<unsigned>(l < 0 ? -l : l)]; }

Act& translated_owner(const When& w) {
  KOVRIN_CHECK(w.father > 0 && w.father < actions_p.size());
  return actions_p[w.father];
}

// {-k(-c) : c in C}: C is not known false.
std::set<int> not_known_false(const LiteralSet& C) {
  std::set<int> r;
  for (int c : C) r.insert(-k(-c));
  return r;
}

// The rule that deletes the flag F when the condition `prec` holds.
void add_flag_deletion(Act& owner, const char* comment, std::set<int> prec, int F) {
  When pr;
  pr.comment = comment;
  pr.prec = std::move(prec);
  pr.eff.insert(-F);
  owner.addWhen(pr);
}

bool is_single(const std::set<int>& c, int l) { return c.size() == 1 && *c.begin() == l; }

// One rule of the merge action of Flag(l, xs): the condition plus F gives K l.
void add_merge_rule(Act& merge, const char* comment, std::set<int> prec, int l, int F) {
  When w;
  w.comment = comment;
  w.prec = std::move(prec);
  w.prec.insert(F);
  w.eff.insert(k(l));
  w.eff.insert(-k(-l));
  if (options.trace.verbose > 9) {
    std::cout << "Agregando When: \n";
    w.dumpPDDL(std::cout, name_l, "   ");
  }
  merge.addWhen(w);
}

// The merge action of Flag(l, xs) with its rules 1 to 4, and the protection
// rules of the flag in the translated ground actions.
void make_merge_of_flag(int l, const std::set<int>& xs) {
  Act merge;
  merge.index = actions_p.size();
  merge.ground = 0;
  merge.cost = 1.0f;
  merge.name = "merge_";
  if (l < 0) merge.name += "n_";
  merge.name += atom_name(l);
  merge.name += "___";
  for (int x : xs) {
    merge.name += '_';
    merge.name += std::to_string(x);
  }
  if (options.trace.verbose > 4)
    std::cout << "Haciendo merge de etiquetas de atomo " << name_l_old(l) << ". Action: " << merge.name << "\n";

  const int F = flag(l, xs);
  const std::set<std::set<int>> C = cases(xs);
  // The literals of the groups of xs.
  std::set<int> group_lits;
  for (int x : xs) group_lits.insert(oneof[x].begin(), oneof[x].end());

  // Rule 1: l is labelled in every case.
  if (is_labelable_static(l, xs)) {
    std::set<int> prec;
    for (const std::set<int>& c : C)
      if (!is_single(c, l)) prec.insert(labeled(l, c));
    add_merge_rule(merge, kRule1, std::move(prec), l, F);
  }

  // Rule 2: every other member of the groups is known false.
  {
    std::set<int> prec;
    for (int y : group_lits)
      if (y != l) prec.insert(k(-y));
    add_merge_rule(merge, kRule2, std::move(prec), l, F);
  }

  // Rule 3: l is labelled in one case and the rest of the groups is known false.
  for (const std::set<int>& c : C) {
    if (is_single(c, l) || !there_is_labeled(l, c)) continue;
    std::set<int> prec{labeled(l, c)};
    for (int y : group_lits)
      if (y != l && !c.count(y)) prec.insert(k(-y));
    add_merge_rule(merge, kRule3, std::move(prec), l, F);
  }

  // Rule 4: one case is known false and l is labelled in every other case.
  for (const std::set<int>& c : C) {
    if (is_single(c, l)) continue;
    std::set<int> prec;
    bool all_labelled = true;
    for (const std::set<int>& d : C) {
      if (d.count(l) || d == c) continue;
      if (!there_is_labeled(l, d)) {
        all_labelled = false;
        break;
      }
      prec.insert(labeled(l, d));
    }
    if (!all_labelled) continue;
    for (int y : c) prec.insert(k(-y));
    add_merge_rule(merge, kRule4, std::move(prec), l, F);
  }

  // (a) an effect that may make l false.
  const IndexList undo_l = whenEffLit(-l);  // copies: lookups may grow the indexes
  for (unsigned w_n : undo_l) {
    const When& w = whenAt(w_n);
    add_flag_deletion(translated_owner(w), kProtectA, not_known_false(w.prec), F);
  }

  // An action that makes l false unconditionally deletes the flag.
  const unsigned a = static_cast<unsigned>(l < 0 ? -l : l);
  const std::vector<IndexList>& undoers = l > 0 ? actionDelAtom : actionAddAtom;
  if (a < undoers.size())
    for (unsigned i : undoers[a]) {
      KOVRIN_CHECK(i < actions_p.size());
      actions_p[i].eff.insert(-F);
    }

  // (b) an effect that may change which member of a group holds.
  for (int x : xs) {
    const std::set<int>& O = oneof[x];
    for (int y : O) {
      const IndexList breakers = whenEffLit(-y);
      for (unsigned w_n : breakers) {
        const When& w = whenAt(w_n);
        bool spared = w.eff.count(l) != 0;
        for (int e : w.eff)
          if (O.count(e)) spared = true;
        if (spared) continue;
        add_flag_deletion(translated_owner(w), kProtectB, not_known_false(w.prec), F);
      }
    }
  }

  // (c) an effect that may make a labelled case true.
  for (const std::set<int>& c : C) {
    if (!there_is_labeled(l, c)) continue;
    const int label = labeled(l, c);
    for (int z : c) {
      const IndexList makers = whenEffLit(z);
      for (unsigned w_n : makers) {
        const When& w = whenAt(w_n);
        std::set<int> prec = not_known_false(w.prec);
        for (int y : c)
          if (y != z) prec.insert(-k(-y));
        prec.insert(label);
        add_flag_deletion(translated_owner(w), kProtectC, std::move(prec), F);
      }
    }
  }

  actions_p.push_back(std::move(merge));
}

}  // namespace

void make_split_dynamic(const std::set<int>& in_oneof1, const std::string& rule) {
  const std::string single_comment = "KC -> L/xi          split-> " + rule;
  for (unsigned w_n = 1; w_n < whens.size(); ++w_n) {
    const When& w = whenAt(w_n);
    std::set<int> xis;
    for (int c : w.prec)
      if (in_oneof1.count(c)) xis.insert(c);
    if (xis.empty()) continue;
    if (xis.size() > 1) {
      std::cout.flush();
      std::cerr << "Warning: labeling the following When\n"
                << "that have more than one unknown option\n";
      w.dump(std::cerr);
      std::cerr << "\n";
    }

    KOVRIN_CHECK(w.father > 0 && w.father < actions.size());
    Act& a = actions[w.father];
    Act& ap = translated_owner(w);

    // The other conditional effects of the action that may make a literal
    // of xis true: a combination picks one condition literal of each, known
    // false, so that none of them fires.
    std::set<std::set<int>> conds_of_xis;
    for (const When& o : a.conds)
      for (int e : o.eff)
        if (xis.count(e)) {
          conds_of_xis.insert(o.prec.to_set());
          break;
        }
    const std::set<std::set<int>> combinations = cartesian(conds_of_xis);

    std::set<int> known_c;
    for (int c : w.prec)
      if (!xis.count(c)) known_c.insert(k(c));

    for (int l : w.eff) {
      make_label(a, l, xis);
      const int label = labeled(l, xis);
      if (!combinations.empty()) {
        unsigned j = 0;
        for (const std::set<int>& comb : combinations) {
          When s;
          s.comment = "KC & K-Lj... -> L/xi          split: comb#" + std::to_string(j) + " " + rule;
          s.prec = known_c;
          for (int y : comb) s.prec.insert(k(-y));
          s.eff.insert(label);
          ap.addWhen(s);
          ++j;
        }
        if (combinations.size() > 1) {
          const char* const warning = "Warning agregando mas de una combinacion en splitting. Verificar el codigo. ";
          std::cout << warning << "\n";
          std::cout.flush();
          std::cerr << warning << std::endl;
        }
      } else {
        When s;
        s.comment = single_comment;
        s.prec = known_c;
        s.eff.insert(label);
        ap.addWhen(s);
      }
    }
  }
}

void make_k_1_dynamic() {
  make_k_0("k", k_base, true, true);
  setup_from_oneof();
  Phase phase("make_k_1_dynamic()");

  make_split_dynamic(in_oneof_both, "(K_1 dynamic)");

  // The flags as the split step left them; the merges make no new ones.
  const std::vector<std::pair<int, std::set<int>>> keys = [] {
    std::vector<std::pair<int, std::set<int>>> v;
    for (const auto& entry : flags) v.push_back(entry.first);
    return v;
  }();
  for (const auto& [l, xs] : keys) make_merge_of_flag(l, xs);

}

}  // namespace lxi
