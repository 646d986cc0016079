#include "grounding/partial_scan.h"

#include <algorithm>

#include "grounding/atom_table.h"
#include "grounding/run_state.h"
#include "pddl/queries.h"

// The equalities the scan reads name parameters of an atom key.
static_assert(BINDING_SLOTS == ATOM_KEY_SIZE);

namespace {

// The scan's scratch list, kept for its room between calls; nothing in it
// outlives a call.
struct PartialScanScratch {
  std::vector<int> positive;
};
PartialScanScratch scanScratch;

struct Compiler {
  std::vector<int> levelOf;  // by parameter number; -1: never bound by the enumeration
  schema_scan_t scan;
  bool usable = true;
  // Whether the order binds a parameter: without one no partial binding is
  // tested, and the effect atoms by level would never be read.
  bool byLevel = false;

  bool isVariable(const idList_t* a) const { return !a->name.empty() && a->name[0] == '?'; }

  // Encodes an argument as an object (> 0) or -parameter, and raises
  // `level` to the position that binds it. False: never bound.
  bool argument(const idList_t* a, int& code, int& level) {
    if (!isVariable(a)) {
      if (a->id < 1) usable = false;  // the general walk decides what this means
      code = a->id;
      return true;
    }
    if (a->id < 1 || a->id >= ATOM_KEY_SIZE) {
      usable = false;  // the general walk reports it
      return false;
    }
    int l = static_cast<size_t>(a->id) < levelOf.size() ? levelOf[a->id] : -1;
    if (l < 0) return false;
    code = -a->id;
    level = std::max(level, l);
    return true;
  }

  // An atom as the general walk would look it up; false when it is never
  // complete during the enumeration (then it is never looked up there).
  bool atom(const formula_t* f, atom_template_t& t) {
    if (f->atomic.id < 1) {
      usable = false;
      return false;
    }
    t.key[0] = f->atomic.id;
    t.length = 1;
    t.negated = f->atomic.neg != 0;
    t.level = 0;
    t.guard = guard;
    bool complete = true;
    for (const idList_t* a = f->atomic.args; a; a = a->next) {
      if (t.length >= ATOM_KEY_SIZE - 1) {
        usable = false;
        return false;
      }
      int code = 0;
      if (!argument(a, code, t.level)) complete = false;
      t.key[t.length++] = code;
    }
    t.key[t.length] = -1;
    t.block = atomBlockOf(t.key[0], t.length - 1);
    return complete && usable;
  }

  void add(std::vector<std::vector<atom_template_t>>& at, const atom_template_t& t) {
    if (at.size() <= static_cast<size_t>(t.level)) at.resize(t.level + 1);
    at[t.level].push_back(t);
  }

  void precondition(const formula_t* f) {
    if (!f || !usable) return;
    switch (f->type) {
      case F_ATOMIC:
        if (f->atomic.equal) {
          equality(f);
        } else {
          atom_template_t t;
          if (atom(f, t)) {
            add(scan.precAt, t);
            if (t.negated) scan.negated.push_back(t);
          }
        }
        return;
      case F_AND:
        precondition(f->formula);
        return;
      case F_LIST:
        forEachMember(f, [&](const formula_t* m) { precondition(m); });
        return;
      default:
        usable = false;
    }
  }

  void equality(const formula_t* f) {
    const idList_t* lhs = f->atomic.args;
    const idList_t* rhs = lhs ? lhs->next : nullptr;
    if (!rhs) return;
    equality_template_t e{0, 0, f->atomic.neg != 0, 0};
    bool bound = argument(lhs, e.lhs, e.level);
    bound = argument(rhs, e.rhs, e.level) && bound;
    // An argument that is never bound (or no object) leaves the test out.
    if (!bound || e.lhs == 0 || e.rhs == 0) return;
    if (scan.equalAt.size() <= static_cast<size_t>(e.level)) scan.equalAt.resize(e.level + 1);
    scan.equalAt[e.level].push_back(e);
  }

  // The atoms the general walk looks up for a complete binding, as it
  // meets them: kinds it reports or stops on leave the list unusable.
  bool effectsUsable = true;
  // The guard of the conditional effect being compiled (0: none).
  int guard = 0;

  // The equalities of a plain condition into `out`; false where the
  // general walk would not read them as two sides. compileEqualities
  // (model/operator_instances.cpp) reads the sides the same way; the walks
  // stay apart because the scan also places each test at the level that
  // binds it, for partial bindings, and model/ sits above this folder.
  bool guardEqualities(const formula_t* f, std::vector<equality_template_t>& out) {
    if (!f) return true;
    switch (f->type) {
      case F_ATOMIC: {
        if (!f->atomic.equal) return true;
        equality_template_t e{0, 0, f->atomic.neg != 0, 0};
        if (!equalitySides(f, e.lhs, e.rhs)) return false;
        out.push_back(e);
        return true;
      }
      case F_AND:
        return guardEqualities(f->formula, out);
      case F_LIST: {
        bool ok = true;
        forEachMember(f, [&](const formula_t* m) { ok = ok && guardEqualities(m, out); });
        return ok;
      }
      default:
        return true;
    }
  }

  void notePredicate(const formula_t* f) {
    int p = f->atomic.id;
    if (p < 0) return;
    if (scan.effectPredicates.size() <= static_cast<size_t>(p)) scan.effectPredicates.resize(static_cast<size_t>(p) + 1, 0);
    scan.effectPredicates[static_cast<size_t>(p)] = 1;
  }

  // Atoms of an effect literal or of the effect part of a conditional
  // effect: by level for partial bindings, and in walk order for complete
  // ones.
  void effectAtoms(const formula_t* f) {
    if (!f || !usable) return;
    switch (f->type) {
      case F_ATOMIC:
        notePredicate(f);
        if (!f->atomic.equal) {
          atom_template_t t;
          if (atom(f, t)) {
            if (byLevel) add(scan.effectAt, t);
            if (effectsUsable) {
              scan.effects.push_back(t);
              scan.condition.push_back(0);
            }
          }
        }
        return;
      case F_AND:
      case F_OR:
      case F_ONEOF:
      case F_UNKNOWN:
        effectAtoms(f->formula);
        return;
      case F_LIST:
        forEachMember(f, [&](const formula_t* m) { effectAtoms(m); });
        return;
      default:
        usable = false;
    }
  }

  // Atoms of the condition of a conditional effect, looked up for complete
  // bindings only. What the general walk would report there leaves the
  // effect list unusable, not the scan.
  void conditionAtoms(const formula_t* f) {
    if (!f || !effectsUsable) return;
    switch (f->type) {
      case F_ATOMIC:
        notePredicate(f);
        if (!f->atomic.equal) {
          atom_template_t t;
          const bool before = usable;
          // Incomplete atoms are never bound, so the walk skips them too.
          if (atom(f, t)) {
            scan.effects.push_back(t);
            scan.condition.push_back(1);
          }
          if (!usable) {
            usable = before;
            effectsUsable = false;
          }
        }
        return;
      case F_AND:
      case F_OR:
      case F_ONEOF:
      case F_UNKNOWN:
        conditionAtoms(f->formula);
        return;
      case F_LIST:
        forEachMember(f, [&](const formula_t* m) { conditionAtoms(m); });
        return;
      default:
        effectsUsable = false;
    }
  }

  void effect(const formula_t* f) {
    if (!f || !usable) return;
    switch (f->type) {
      case F_LIST:
        forEachMember(f, [&](const formula_t* m) { effect(m); });
        return;
      case F_ATOMIC:
        effectAtoms(f);
        return;
      case F_WHEN: {
        std::vector<equality_template_t> equalities;
        if (!guardEqualities(f->formula, equalities)) {
          usable = false;
          return;
        }
        if (!equalities.empty()) {
          scan.guards.push_back(std::move(equalities));
          guard = static_cast<int>(scan.guards.size());
        }
        conditionAtoms(f->formula);
        effectAtoms(f->effect);
        guard = 0;
        return;
      }
      default:
        usable = false;
    }
  }
};

int argumentValue(int code, const int* parameters) { return code > 0 ? code : parameters[-code]; }

// Whether the (in)equalities a level decides hold for the binding.
bool equalitiesHold(const schema_scan_t& scan, size_t l, const int* parameters) {
  if (l < scan.equalAt.size())
    for (const equality_template_t& e : scan.equalAt[l]) {
      int v1 = argumentValue(e.lhs, parameters), v2 = argumentValue(e.rhs, parameters);
      if (v1 <= 0 || v2 <= 0) continue;
      if ((v1 == v2) == e.negated) return false;
    }
  return true;
}

// Whether no equality of the template's guard fails for the values bound.
bool guardMayHold(const schema_scan_t& scan, const atom_template_t& t, const int* parameters) {
  if (t.guard == 0) return true;
  for (const equality_template_t& e : scan.guards[static_cast<size_t>(t.guard) - 1]) {
    int v1 = argumentValue(e.lhs, parameters), v2 = argumentValue(e.rhs, parameters);
    if (v1 <= 0 || v2 <= 0) continue;
    if ((v1 == v2) == e.negated) return false;
  }
  return true;
}

// The block views the templates of `scan` may use, or null when they are stale.
const atom_block_view_t* blockViews(const schema_scan_t& scan) {
  return scan.blockGeneration == atomBlockGeneration() ? atomBlockViews().data() : nullptr;
}

int lookUp(const atom_template_t& t, const int* parameters, const atom_block_view_t* views) {
  if (t.block && views) {
    // readAtomNumber would find the key in the block; this skips the key.
    const atom_block_view_t& v = views[t.block - 1];
    int number = v.first;
    const int* row = v.contribution;
    int i = 1;
    for (; i < t.length; ++i, row += v.width) {
      int o = argumentValue(t.key[i], parameters);
      if (o < 0 || o >= v.width || row[o] == 0) break;
      number += row[o] - 1;
    }
    if (i == t.length) return number;
  }
  int key[ATOM_KEY_SIZE];
  key[0] = t.key[0];
  for (int i = 1; i < t.length; ++i) key[i] = argumentValue(t.key[i], parameters);
  key[t.length] = -1;
  return readAtomNumber(key);
}

}  // namespace

schema_scan_t compileSchemaScan(const schema_t* schema, const int* positions) {
  Compiler c;
  c.levelOf.assign(ATOM_KEY_SIZE, -1);
  for (int i = 0; positions && positions[i] != 0; ++i)
    if (positions[i] > 0 && positions[i] < ATOM_KEY_SIZE) c.levelOf[positions[i]] = i;
  c.byLevel = positions && positions[0] != 0;
  // A precondition kept as disjuncts has its own test in the general walk.
  if (schema->prec_dnf) c.usable = false;
  c.precondition(schema->prec);
  // One walk of the effects fills both the lists by level and the list of
  // a complete binding: they are large on some domains.
  c.effect(schema->effect);
  c.scan.usable = c.usable;
  c.scan.blockGeneration = atomBlockGeneration();
  c.scan.effectsUsable = c.usable && c.effectsUsable;
  if (!c.scan.effectsUsable) {
    c.scan.effects.clear();
    c.scan.condition.clear();
    c.scan.effectPredicates.clear();
  }
  return c.scan;
}

void completeEffectCodes(const schema_scan_t& scan, const int* parameters, std::vector<int>& effects,
                         std::vector<int>& conds) {
  effects.clear();
  conds.clear();
  const atom_block_view_t* views = blockViews(scan);
  for (size_t i = 0; i < scan.effects.size(); ++i) {
    const atom_template_t& t = scan.effects[i];
    if (!guardMayHold(scan, t, parameters)) continue;
    (scan.condition[i] ? conds : effects).push_back(lookUp(t, parameters, views) * 2 + (t.negated ? 1 : 0));
  }
}

bool scanLevel(const schema_scan_t& scan, int level, const int* parameters, bool (*reachable)(int),
               bool (*blocksNegated)(int), std::vector<int>& newNegated, int* negPruned, int* waitFor,
               const std::vector<char>* addable) {
  std::vector<int>& positive = scanScratch.positive;
  positive.clear();
  newNegated.clear();
  *negPruned = 0;
  if (waitFor) *waitFor = -1;
  const size_t l = static_cast<size_t>(level);
  const atom_block_view_t* views = blockViews(scan);

  // The atoms this level completes, in walk order (this is where new atoms
  // get their numbers).
  if (l < scan.precAt.size())
    for (const atom_template_t& t : scan.precAt[l]) (t.negated ? newNegated : positive).push_back(lookUp(t, parameters, views));

  // Every complete negated precondition, the first blocking one in walk
  // order prunes; earlier ones exist already, so looking them up is pure.
  size_t fresh = 0;  // this level's negated atoms, already looked up above
  for (const atom_template_t& t : scan.negated) {
    if (t.level > level) continue;
    int a = t.level == level ? newNegated[fresh++] : lookUp(t, parameters, views);
    if (blocksNegated(a)) {
      *negPruned = a;
      return false;
    }
  }

  if (!equalitiesHold(scan, l, parameters)) return false;

  if (l < scan.effectAt.size())
    for (const atom_template_t& t : scan.effectAt[l])
      if (!t.entered && guardMayHold(scan, t, parameters)) lookUp(t, parameters, views);

  if (positive.empty()) return true;
  bool kept = true;
  size_t i = 0;
  for (const atom_template_t& t : scan.precAt[l]) {
    if (t.negated) continue;
    int a = positive[i++];
    if (reachable(a)) continue;
    if (!waitFor) return false;
    bool canBecome = addable && static_cast<size_t>(t.key[0]) < addable->size() && (*addable)[t.key[0]];
    if (!canBecome) {
      *waitFor = -1;
      return false;
    }
    if (kept) *waitFor = a;
    kept = false;
  }
  return kept;
}

bool levelMayPass(const schema_scan_t& scan, int level, const int* parameters, bool (*reachable)(int),
                  const std::vector<char>& addable) {
  const size_t l = static_cast<size_t>(level);
  if (!equalitiesHold(scan, l, parameters)) return false;
  const atom_block_view_t* views = blockViews(scan);
  if (l < scan.precAt.size())
    for (const atom_template_t& t : scan.precAt[l]) {
      if (t.negated) continue;
      bool canBecome = static_cast<size_t>(t.key[0]) < addable.size() && addable[static_cast<size_t>(t.key[0])];
      if (!canBecome && !reachable(lookUp(t, parameters, views))) return false;
    }
  return true;
}

void reset_partial_scan_state() { scanScratch = PartialScanScratch{}; }
