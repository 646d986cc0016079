#include "model/operator_instances.h"

#include <algorithm>
#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "model/atom_renumbering.h"
#include "model/planner.h"
#include "pddl/queries.h"

namespace {

// The instantiation's scratch list, kept for its room: called once per
// ground operator, and nothing in it outlives a call.
std::vector<int> whenCodes;

int mapAtom(int a, const AtomRenumbering* r2a, bool onStderr) {
  if (!r2a) return a;
  if (a < 0 || static_cast<size_t>(a) >= r2a->size()) {
    if (onStderr)
      std::cerr << "FATAL ERROR: av = " << a << ", r2a = " << r2a->size() << std::endl;
    else
      std::cout << "av = " << a << ", r2a = " << r2a->size() << '\n';
    internal_error("atom number beyond the renumbering table", __FILE__, __LINE__);
  }
  return (*r2a)[a];
}

// Effect codes (atom * 2, plus 1 when deleted) as literals of the instance.
void insertEffectCodes(const std::vector<int>& codes, const AtomRenumbering* r2a, LiteralSet& eff) {
  for (int c : codes) {
    const int m = mapAtom(c / 2, r2a, false);
    eff.insert(c % 2 ? -m : m);
  }
}

}  // namespace

namespace {

// A conditional effect whose condition atoms are in `codes`; effectCodes(codes)
// looks its effect atoms up, only when the condition can hold.
template <typename Reachable, typename StaticTrue, typename EffectCodes>
int condEffect(std::vector<int>& codes, const EffectCodes& effectCodes, Act& act, const AtomRenumbering* r2a,
               const Reachable& reachable, const StaticTrue& staticTrue) {
  When w;
  for (int c : codes) {
    int a = c / 2;
    if (c % 2) {
      if (staticTrue(a)) return 0;
      w.prec.insert(-mapAtom(a, r2a, false));
    } else if (!staticTrue(a)) {
      if (!reachable(a)) return 0;
      w.prec.insert(mapAtom(a, r2a, false));
    }
  }
  codes.clear();
  effectCodes(codes);
  insertEffectCodes(codes, r2a, w.eff);
  if (w.prec.empty()) {
    act.eff.insert(w.eff.begin(), w.eff.end());
  } else {
    if (w.eff.empty()) return 0;
    act.conds.addWhen(std::move(w), static_cast<int>(act.index));
  }
  return 1;
}

template <typename Reachable, typename StaticTrue>
int condEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes, Act& act,
                    const AtomRenumbering* r2a, const Reachable& reachable, const StaticTrue& staticTrue) {
  if (!f) return 0;
  switch (f->type) {
    case F_LIST: {
      int n = 0;
      forEachMember(f, [&](formula_t* m) {
        n += condEffectAtoms(m, parameters, codes, act, r2a, reachable, staticTrue);
      });
      return n;
    }
    case F_ATOMIC:
      return 0;
    case F_WHEN: {
      // A true equality leaves the condition as it is; a false one drops
      // the conditional effect from this ground action.
      if (!conditionEqualitiesHold(f->formula, parameters, true)) return 0;
      codes.clear();
      collectPlainFormulaAtoms(f->formula, parameters, codes);
      return condEffect(
          codes, [&](std::vector<int>& out) { collectPlainFormulaAtoms(f->effect, parameters, out); }, act, r2a,
          reachable, staticTrue);
    }
    case F_SET:
      assignmentUnsupported();
    default:
      unexpectedFormula("parse(collectCondEffectAtoms)", f->type);
      return 0;
  }
}

// An atom of a schema formula: the predicate, then per argument its object
// (> 0) or minus its parameter number.
struct AtomKey {
  int key[ATOM_KEY_SIZE];
  int length;  // entries before the terminator
  int neg;     // 1 for a negated atom
};

// An equality of a condition: per side its object (> 0) or minus its
// parameter number.
struct EqualityKey {
  int lhs, rhs;
  bool neg;
};

struct CompiledWhen {
  std::vector<AtomKey> cond, eff;
  std::vector<EqualityKey> equalities;
};

}  // namespace

struct OperatorWalks::Compiled {
  std::vector<AtomKey> prec;    // collectPlainFormulaAtoms of the precondition
  std::vector<AtomKey> uncond;  // collectUncondEffectAtoms of the effect
  // Each conditional effect, in walk order.
  std::vector<CompiledWhen> whens;
};

namespace {

// The compilers follow the general walks and give up (false) wherever one
// would print or stop, so that such a schema keeps the general walk: the
// two walks stay, the compiled one for speed over many operators. The
// partial scans of grounding (grounding/partial_scan.cpp) compile the same
// atoms once more, by binding level.
bool compileAtom(const formula_t* f, std::vector<AtomKey>& out) {
  if (f->atomic.equal) return true;
  if (f->atomic.id < 1) return false;
  AtomKey k;
  int n = 0;
  k.key[n++] = f->atomic.id;
  for (const idList_t* a = f->atomic.args; a; a = a->next) {
    if (n >= ATOM_KEY_SIZE - 1) return false;
    if (!a->name.empty() && a->name[0] == '?') {
      if (a->id < 1 || a->id >= ATOM_KEY_SIZE) return false;
      k.key[n++] = -a->id;
    } else {
      if (a->id < 1) return false;
      k.key[n++] = a->id;
    }
  }
  k.length = n;
  k.neg = f->atomic.neg ? 1 : 0;
  out.push_back(k);
  return true;
}

// Whether compile(m) holds for every member m of the list f, stopping at the
// first that fails.
template <class Compile>
bool compileMembers(const formula_t* f, Compile compile) {
  bool ok = true;
  forEachMember(f, [&](const formula_t* m) { ok = ok && compile(m); });
  return ok;
}

bool compilePlain(const formula_t* f, std::vector<AtomKey>& out) {
  if (!f) return true;
  switch (f->type) {
    case F_ATOMIC:
      return compileAtom(f, out);
    case F_AND:
      return compilePlain(f->formula, out);
    case F_LIST:
      return compileMembers(f, [&](const formula_t* m) { return compilePlain(m, out); });
    case F_NOT:
      return f->formula && f->formula->type == F_ATOMIC && compileAtom(f->formula, out);
    default:
      return false;
  }
}

bool compileUncond(const formula_t* f, std::vector<AtomKey>& out) {
  if (!f) return true;
  switch (f->type) {
    case F_ATOMIC:
      return compileAtom(f, out);
    case F_LIST:
      return compileMembers(f, [&](const formula_t* m) { return compileUncond(m, out); });
    case F_WHEN:
      return true;
    default:
      return false;
  }
}

// The equalities of a plain condition.
bool compileEqualities(const formula_t* f, std::vector<EqualityKey>& out) {
  if (!f) return true;
  switch (f->type) {
    case F_ATOMIC: {
      if (!f->atomic.equal) return true;
      EqualityKey e{0, 0, f->atomic.neg != 0};
      if (!equalitySides(f, e.lhs, e.rhs)) return false;
      out.push_back(e);
      return true;
    }
    case F_AND:
      return compileEqualities(f->formula, out);
    case F_LIST:
      return compileMembers(f, [&](const formula_t* m) { return compileEqualities(m, out); });
    default:
      return false;
  }
}

bool compileConds(const formula_t* f, OperatorWalks::Compiled& c) {
  if (!f) return true;
  switch (f->type) {
    case F_LIST:
      return compileMembers(f, [&](const formula_t* m) { return compileConds(m, c); });
    case F_ATOMIC:
      return true;
    case F_WHEN: {
      CompiledWhen& w = c.whens.emplace_back();
      return compilePlain(f->formula, w.cond) && compileEqualities(f->formula, w.equalities) &&
             compilePlain(f->effect, w.eff);
    }
    default:
      return false;
  }
}

// Whether the compiled equalities hold for a complete binding.
bool keyEqualitiesHold(const std::vector<EqualityKey>& equalities, const int* parameters) {
  for (const EqualityKey& e : equalities) {
    const int v1 = e.lhs > 0 ? e.lhs : parameters[-e.lhs];
    const int v2 = e.rhs > 0 ? e.rhs : parameters[-e.rhs];
    if (v1 <= 0 || v2 <= 0) internal_error("an equality side without a value in a complete binding", __FILE__, __LINE__);
    if ((v1 == v2) == e.neg) return false;
  }
  return true;
}

// The codes collectPlainFormulaAtoms gives for the compiled atoms, looked up
// in the same order.
void keyCodes(const std::vector<AtomKey>& atoms, const int* parameters, std::vector<int>& codes) {
  int key[ATOM_KEY_SIZE];
  for (const AtomKey& t : atoms) {
    key[0] = t.key[0];
    int i = 1;
    for (; i < t.length; ++i) {
      const int k = t.key[i];
      const int v = k < 0 ? parameters[-k] : k;
      if (v <= 0) break;
      key[i] = v;
    }
    if (i < t.length) continue;
    key[i] = -1;
    const int id = readAtomNumber(key);
    if (id > 0) codes.push_back(id * 2 + t.neg);
  }
}

template <typename Reachable, typename StaticTrue>
int compiledCondEffects(const OperatorWalks::Compiled& c, const int* parameters, std::vector<int>& codes, Act& act,
                        const AtomRenumbering* r2a, const Reachable& reachable, const StaticTrue& staticTrue) {
  int n = 0;
  for (const CompiledWhen& w : c.whens) {
    if (!keyEqualitiesHold(w.equalities, parameters)) continue;
    codes.clear();
    keyCodes(w.cond, parameters, codes);
    n += condEffect(
        codes, [&](std::vector<int>& out) { keyCodes(w.eff, parameters, out); }, act, r2a, reachable,
        staticTrue);
  }
  return n;
}

template <typename Reachable, typename StaticTrue>
bool operatorAtomsWhenWith(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                           const Reachable& reachable, const StaticTrue& staticTrue, int disjunct,
                           const OperatorWalks::Compiled* compiled = nullptr, bool* no_effect = nullptr) {
  SchemaScope scope(schema);
  if (no_effect) *no_effect = false;
  // Called once per ground operator: the buffer is kept.
  std::vector<int>& codes = whenCodes;
  codes.clear();
  formula_t* prec = schema->prec;
  if (disjunct > 0) {
    KOVRIN_CHECK(schema->prec_dnf && static_cast<size_t>(disjunct) <= schema->prec_disjuncts.size());
    prec = schema->prec_disjuncts[static_cast<size_t>(disjunct - 1)];
    // Grounding tested only that some disjunct may hold.
    if (!equalitiesHold(prec, parameters)) return false;
  }
  if (compiled)
    keyCodes(compiled->prec, parameters, codes);
  else
    collectPlainFormulaAtoms(prec, parameters, codes);
  for (int c : codes) {
    int a = c / 2;
    bool isStatic = staticTrue(a);
    if (c % 2) {
      if (isStatic) return false;
      // As in a conjunction: an atom that may hold and never changes makes
      // the disjunct fail; one that changes (grounding kept it only under
      // -npre) is required as known false below.
      if (disjunct > 0 && reachable(a) && !(options.input.negative_preconditions && !static_atoms.count(a))) return false;
      if (reachable(a)) {
        if (!options.input.negative_preconditions) {
          std::cerr << "FATAL ERROR: Non-static negative preconditions not supported. Final check" << std::endl;
          std::cerr << negative_preconditions_hint << std::endl;
          end_run(ExitStatus::usage);
        }
        act.prec.insert(-mapAtom(a, r2a, true));
      }
    } else if (!isStatic) {
      act.prec.insert(mapAtom(a, r2a, true));
    }
  }

  codes.clear();
  if (compiled)
    keyCodes(compiled->uncond, parameters, codes);
  else
    collectUncondEffectAtoms(schema->effect, parameters, codes);
  insertEffectCodes(codes, r2a, act.eff);

  codes.clear();
  const int handled = compiled
                          ? compiledCondEffects(*compiled, parameters, codes, act, r2a, reachable, staticTrue)
                          : condEffectAtoms(schema->effect, parameters, codes, act, r2a, reachable, staticTrue);
  const bool does = !act.eff.empty() || handled > 0;
  if (no_effect) *no_effect = !does;
  return does;
}

struct InSet {
  const std::set<int>* set;
  bool operator()(int a) const { return set && set->count(a) > 0; }
};

}  // namespace

namespace {

// Marks the non-negative numbers of an ascending range; its last element is
// the largest, whatever sign the first has.
template <class It>
void mark_ascending(std::vector<char>& marks, It first, It last, int largest) {
  if (first != last && largest >= 0) marks.assign(static_cast<size_t>(largest) + 1, 0);
  for (; first != last; ++first)
    if (*first >= 0) marks[static_cast<size_t>(*first)] = 1;
}

}  // namespace

AtomMarks::AtomMarks(const std::set<int>& atoms) {
  mark_ascending(marks_, atoms.begin(), atoms.end(), atoms.empty() ? -1 : *atoms.rbegin());
}

AtomMarks::AtomMarks(const std::vector<int>& ascending) {
  mark_ascending(marks_, ascending.begin(), ascending.end(), ascending.empty() ? -1 : ascending.back());
}

bool operatorAtomsWhen(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                       const std::set<int>& reachable_atoms, const std::set<int>* static_positive_atoms,
                       int disjunct, bool* no_effect) {
  return operatorAtomsWhenWith(schema, parameters, act, r2a, InSet{&reachable_atoms}, InSet{static_positive_atoms},
                               disjunct, nullptr, no_effect);
}

OperatorWalks::OperatorWalks() = default;
OperatorWalks::~OperatorWalks() = default;

const OperatorWalks::Compiled* OperatorWalks::of(const schema_t* schema) {
  // Grounded operators come grouped by schema.
  if (last_ < compiled_.size() && compiled_[last_].first == schema) return compiled_[last_].second.get();
  for (size_t i = 0; i < compiled_.size(); ++i)
    if (compiled_[i].first == schema) {
      last_ = i;
      return compiled_[i].second.get();
    }
  auto c = std::make_unique<Compiled>();
  const bool usable = !schema->prec_dnf && compilePlain(schema->prec, c->prec) &&
                      compileUncond(schema->effect, c->uncond) && compileConds(schema->effect, *c);
  if (!usable) c.reset();
  last_ = compiled_.size();
  compiled_.emplace_back(schema, std::move(c));
  return compiled_.back().second.get();
}

bool operatorAtomsWhenMarked(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                             const AtomMarks& reachable, const AtomMarks* static_positive, int disjunct,
                             OperatorWalks* walks) {
  static const AtomMarks none;
  const OperatorWalks::Compiled* compiled = walks && disjunct == 0 && parameters ? walks->of(schema) : nullptr;
  return operatorAtomsWhenWith(schema, parameters, act, r2a, reachable, static_positive ? *static_positive : none,
                               disjunct, compiled);
}

int collectCondEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes, Act& act,
                           const AtomRenumbering* r2a, const std::set<int>& reachable_atoms,
                           const std::set<int>* static_positive_atoms) {
  return condEffectAtoms(f, parameters, codes, act, r2a, InSet{&reachable_atoms}, InSet{static_positive_atoms});
}
