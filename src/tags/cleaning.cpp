#include "tags/cleaning.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "tags/relevance.h"
#include "tags/tag_computation.h"
#include "tags/tagged_atoms.h"

namespace t0c {

namespace {

inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }

// Millions of rules: each is fetched a few rules ahead, as the hardware's own
// fetching stops at page boundaries.
constexpr size_t kAhead = 8;

template <class F>
void for_each_rule(F f) {
  for (size_t i = 1; i < actions_p.size(); ++i) {
    std::vector<When>& conds = actions_p[i].conds.conds;
    for (size_t j = 0; j < conds.size(); ++j) {
      if (j + kAhead < conds.size()) __builtin_prefetch(&conds[j + kAhead]);
      f(conds[j]);
    }
  }
}

// Atoms to delete as one flag per atom: every literal of every rule is
// looked up.
using AtomMask = std::vector<char>;

bool deleted(const AtomMask& todel, int l) {
  const size_t a = atom_of(l);
  return a < todel.size() && todel[a] != 0;
}

void clean_eff(LiteralSet& eff, const AtomMask& todel) {
  eff.erase_if([&todel](int l) { return deleted(todel, l); });
}

void clean_cond(When& w, const AtomMask& todel) {
  clean_eff(w.eff, todel);
  for (int c : w.prec)
    if (deleted(todel, c)) {
      w.used = false;
      break;
    }
}

void clean_act(Act& a, const AtomMask& todel) {
  clean_eff(a.eff, todel);
  std::vector<When>& conds = a.conds.conds;
  for (size_t j = 0; j < conds.size(); ++j) {
    if (j + kAhead < conds.size()) __builtin_prefetch(&conds[j + kAhead]);
    clean_cond(conds[j], todel);
  }
  for (auto& [eff, conds] : a.branch_eff) {
    clean_eff(eff, todel);
    for (When& w : conds) clean_cond(w, todel);
  }
}

AtomMask mask_of(const std::set<int>& atoms) {
  AtomMask m(atoms.empty() ? 0 : static_cast<size_t>(*atoms.rbegin()) + 1, 0);
  for (int a : atoms)
    if (a >= 0) m[static_cast<size_t>(a)] = 1;
  return m;
}

void clean_tags(lit2tags_t& table, const AtomMask& todel) {
  for (auto& [l, ts] : table)
    for (auto it = ts.begin(); it != ts.end();) {
      // The lookup may create the atom; tagged_t0c only inserts into tags[l].
      // A negative number (a negative tag of -s0) is never deleted.
      const int number = tagged_t0c(l, *it);
      if (number <= 0 || !deleted(todel, number)) {
        ++it;
        continue;
      }
      forget_tag(l, *it);
      it = ts.erase(it);
    }
}

}  // namespace

void clean_actions() {
  Phase phase("clean_actions()");
  // Needed literals as two bits per atom: a rule fires when either sign of
  // its effect's atom is needed, but a pass counts as adding only when a
  // literal itself was not needed yet.
  std::vector<unsigned char> needed(atoms_p.size(), 0);
  auto sign_bit = [](int x) -> unsigned char { return x > 0 ? 1 : 2; };
  auto need = [&](int x) {
    const size_t a = atom_of(x);
    KOVRIN_CHECK(a < needed.size());
    if (needed[a] & sign_bit(x)) return false;
    needed[a] |= sign_bit(x);
    return true;
  };
  for (int g : goal_literals) need(k(g));
  for (int p : precs_literals) need(k(p));

  // Sweeps over the rules in order until one adds nothing. A rule that
  // fired, or whose conditions are all needed, adds nothing in a later
  // sweep: the sweeps after the first walk the other rules only.
  std::vector<char> mentioned(atoms_p.size(), 0);
  auto adds_nothing = [&](const When& w) {
    for (int c : w.prec)
      if (!(needed[atom_of(c)] & sign_bit(c))) return false;
    return true;
  };
  // Whether w fired; then its conditions are needed.
  auto sweep = [&](const When& w, bool& added) {
    for (int e : w.eff)
      if (needed[atom_of(e)]) {
        for (int c : w.prec) added |= need(c);
        return true;
      }
    return false;
  };
  std::vector<const When*> waiting;
  bool added = false;
  for_each_rule([&](const When& w) {
    KOVRIN_CHECK(!w.eff.empty());
    for (const LiteralSet* lits : {&w.prec, &w.eff})
      for (int x : *lits)
        if (atom_of(x) > natoms_p) {
          KOVRIN_CHECK(atom_of(x) < mentioned.size());
          mentioned[atom_of(x)] = 1;
        }
    if (!sweep(w, added) && !adds_nothing(w)) waiting.push_back(&w);
  });
  std::cout << "fixpoint " << (added ? 0 : 1) << "\n";
  while (added) {
    added = false;
    size_t kept = 0;
    for (size_t i = 0; i < waiting.size(); ++i) {
      if (i + kAhead < waiting.size()) __builtin_prefetch(waiting[i + kAhead]);
      const When* w = waiting[i];
      if (!sweep(*w, added) && !adds_nothing(*w)) waiting[kept++] = w;
    }
    waiting.resize(kept);
    std::cout << "fixpoint " << (added ? 0 : 1) << "\n";
  }
  std::vector<const When*>().swap(waiting);

  for (size_t a = 1; a < mentioned.size(); ++a)
    if (mentioned[a] && !needed[a] && !atoms_p_not_todel.count(static_cast<int>(a)))
      atoms_p_todel.insert(atoms_p_todel.end(), static_cast<int>(a));
  std::cout << "Number of Atoms to del: " << atoms_p_todel.size() << "\n";

  const AtomMask todel = mask_of(atoms_p_todel);
  clean_tags(init_tags, todel);
  clean_tags(tags, todel);

  // Nothing to delete leaves every rule as it is: no walk over them.
  if (!atoms_p_todel.empty()) {
    for (size_t i = 1; i < actions_p.size(); ++i) clean_act(actions_p[i], todel);
    for (size_t i = 1; i < observations_p.size(); ++i) clean_act(observations_p[i], todel);
  }
}

void clean_eff(LiteralSet& eff) {
  eff.erase_if([](int l) { return atoms_p_todel.count(static_cast<int>(atom_of(l))) != 0; });
}

void clean_cond(When& w) {
  clean_eff(w.eff);
  for (int c : w.prec)
    if (atoms_p_todel.count(static_cast<int>(atom_of(c)))) {
      w.used = false;
      break;
    }
}

void clean_tags(lit2tags_t& table, const std::set<int>& todel) { clean_tags(table, mask_of(todel)); }

void create_init_atoms() {
  // The literals that have {t} as a tag, by t, in ascending order, with
  // K x/{t} where made already: looked up literal by literal, each in its
  // own table, rather than tag by tag.
  struct Tagged {
    std::vector<int> xs;
    std::vector<int> numbers;  // 0: not made yet
  };
  std::map<int, Tagged> tagged_by;
  std::vector<int> found;  // entered into init_atoms at once, sorted
  for (const auto& [x, ts] : tags)
    for (const std::set<int>& t : ts)
      if (t.size() == 1) {
        Tagged& by = tagged_by[*t.begin()];
        by.xs.push_back(x);
        by.numbers.push_back(made_tagged_single(x, *t.begin()));
      }
  for (int t : all_tags) {
    static const Tagged kNone;
    auto with_tag = tagged_by.find(t);
    const Tagged& candidates = with_tag == tagged_by.end() ? kNone : with_tag->second;
    const std::set<int> single{t};
    size_t at = 0;  // the literals implied come in the order of the candidates
    for_each_implied_with_known(t, candidates.xs, [&](int x) {
      while (candidates.xs[at] != x) ++at;
      const int number = candidates.numbers[at];
      found.push_back(number != 0 ? number : tagged_t0c(x, single));
    });
  }
  std::sort(found.begin(), found.end());
  init_atoms.insert(found.begin(), found.end());
  for (int l : true_literals) {
    init_atoms.insert(k(l));
    prop_support(l, emptytag, init_atoms, false);
  }
  init_atoms.erase(init_atoms.begin(), init_atoms.lower_bound(1));
}

}  // namespace t0c
