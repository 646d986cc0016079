#include "model/conflicting_effects.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>

namespace {

const LiteralSet no_condition;

struct effect_t {
  int atom;
  bool adds;
  const LiteralSet* cond;
  bool operator<(const effect_t& o) const { return atom != o.atom ? atom < o.atom : adds < o.adds; }
};

// Whether both conditions can hold together with the precondition, which is
// consistent by itself for every stored action.
bool compatible(const LiteralSet& c1, const LiteralSet& c2, const LiteralSet& prec) {
  for (int l : c1)
    if (c1.count(-l) || c2.count(-l) || prec.count(-l)) return false;
  for (int l : c2)
    if (c2.count(-l) || prec.count(-l)) return false;
  return true;
}

}  // namespace

std::vector<int> conflicting_atoms(const Act& a) {
  // Most actions have their unconditional effects or one rule, whose
  // effects then conflict only if they hold a literal and its complement.
  const LiteralSet* only = nullptr;
  if (a.conds.size() == 0)
    only = &a.eff;
  else if (a.conds.size() == 1 && a.eff.empty())
    only = a.conds[0].used ? &a.conds[0].eff : &no_condition;
  if (only) {
    bool pair = false;
    for (int l : *only) {
      if (l >= 0) break;
      if (only->count(-l)) {
        pair = true;
        break;
      }
    }
    if (!pair) return {};
  }

  static std::vector<effect_t> effects;
  effects.clear();
  for (int l : a.eff) effects.push_back({std::abs(l), l > 0, &no_condition});
  for (const When& w : a.conds)
    if (w.used)
      for (int l : w.eff) effects.push_back({std::abs(l), l > 0, &w.prec});
  // Actions have a few effects: an insertion sort, stable as well, spares
  // the buffer stable_sort would allocate for each one.
  if (effects.size() <= 32) {
    for (size_t i = 1; i < effects.size(); ++i) {
      const effect_t e = effects[i];
      size_t j = i;
      for (; j > 0 && e < effects[j - 1]; --j) effects[j] = effects[j - 1];
      effects[j] = e;
    }
  } else {
    std::stable_sort(effects.begin(), effects.end());
  }

  std::vector<int> found;
  for (size_t i = 0; i < effects.size();) {
    size_t mid = i, end = i;
    while (mid < effects.size() && effects[mid].atom == effects[i].atom && !effects[mid].adds) ++mid;
    end = mid;
    while (end < effects.size() && effects[end].atom == effects[i].atom) ++end;
    // [i, mid) delete the atom, [mid, end) add it.
    bool conflict = false;
    for (size_t d = i; d < mid && !conflict; ++d)
      for (size_t p = mid; p < end && !conflict; ++p)
        conflict = compatible(*effects[d].cond, *effects[p].cond, a.prec);
    if (conflict) found.push_back(effects[i].atom);
    i = end;
  }
  return found;
}

size_t warn_conflicting_effects(const std::vector<Act>& acts, const std::vector<std::string>& atom_names,
                                std::ostream& err, size_t max_lines) {
  std::vector<EffectConflict> found;
  for (size_t i = 1; i < acts.size(); ++i)
    for (int p : conflicting_atoms(acts[i])) found.push_back({i, p});
  return warn_conflicting_effects(found, acts, atom_names, err, max_lines);
}

size_t warn_conflicting_effects(const std::vector<EffectConflict>& found, const std::vector<Act>& acts,
                                const std::vector<std::string>& atom_names, std::ostream& err,
                                size_t max_lines) {
  size_t count = 0;
  for (const EffectConflict& c : found) {
    if (++count > max_lines) continue;
    const int p = c.atom;
    const std::string& name = static_cast<size_t>(p) < atom_names.size() ? atom_names[p] : std::to_string(p);
    err << "WARNING: action " << acts[c.action].name << " may add and delete " << name
        << " in one state; the translation assumes it does not\n";
  }
  if (count > max_lines)
    err << "WARNING: " << count << " actions and atoms with conflicting effects, the first " << max_lines
        << " listed\n";
  err.flush();
  return count;
}
