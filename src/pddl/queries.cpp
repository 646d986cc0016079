#include "pddl/queries.h"

#include <algorithm>
#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "model/atom_renumbering.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "model/planner.h"
#include "pddl/names.h"

namespace {

// Schema whose instance is being collected, for error messages.
const schema_t* currentSchema = nullptr;

struct SchemaScope {
  const schema_t* outer;
  explicit SchemaScope(const schema_t* s) : outer(currentSchema) { currentSchema = s; }
  ~SchemaScope() { currentSchema = outer; }
};

void unexpected(const char* where, int type) {
  std::cout << where << ": unexpected formula type " << type << '\n';
}

[[noreturn]] void assignmentUnsupported() {
  std::cout << "ERROR: assignment effects (:set) are not supported";
  if (currentSchema) std::cout << " (schema " << currentSchema->name << ")";
  std::cout << '\n';
  end_run(ExitStatus::usage);
}

std::string atomText(const formula_t* f) {
  std::string s = "(" + f->atomic.name;
  for (const idList_t* a = f->atomic.args; a; a = a->next) s += " " + a->name;
  return s + ")";
}


// Value of an equality argument: its object number, or the value bound to
// its parameter; 0 or less when unbound.
int argValue(const idList_t* a, const int* parameters) {
  if (!a->name.empty() && a->name[0] == '?') {
    if (!parameters || a->id < 1 || a->id >= ATOM_KEY_SIZE) return 0;
    return parameters[a->id];
  }
  return a->id;
}

// Whether the equalities of the plain condition `f` allow it to hold for
// the values bound. With `complete`, every side must have a value (the
// input checks made sure of it); otherwise a side without one leaves its
// equality undecided.
bool conditionEqualitiesHold(const formula_t* f, const int* parameters, bool complete) {
  if (!f) return true;
  switch (f->type) {
    case F_ATOMIC: {
      if (!f->atomic.equal) return true;
      const int v = equalityValue(f, parameters);
      if (v < 0 && complete) internal_error("an equality side without a value in a complete binding", __FILE__, __LINE__);
      return v != 0;
    }
    case F_AND:
      return conditionEqualitiesHold(f->formula, parameters, complete);
    case F_LIST: {
      bool hold = true;
      forEachMember(f, [&](const formula_t* m) { hold = hold && conditionEqualitiesHold(m, parameters, complete); });
      return hold;
    }
    default:
      return true;
  }
}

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

std::string formulaText(const formula_t* f) {
  if (!f) return "()";
  switch (f->type) {
    case F_ATOMIC: {
      const std::string atom = atomText(f);
      return f->atomic.neg ? "(not " + atom + ")" : atom;
    }
    case F_NOT:
      return "(not " + formulaText(f->formula) + ")";
    case F_AND:
    case F_OR:
    case F_ONEOF: {
      std::vector<const formula_t*> parts;
      forEachMember(f->formula, [&](const formula_t* m) { parts.push_back(m); });
      // Lists are kept newest first.
      std::string s = f->type == F_AND ? "(and" : f->type == F_OR ? "(or" : "(oneof";
      for (auto m = parts.rbegin(); m != parts.rend(); ++m) {
        s += ' ';
        s += formulaText(*m);
      }
      s += ')';
      return s;
    }
    default:
      return "(...)";
  }
}

int equalityValue(const formula_t* e, const int* parameters) {
  const idList_t* lhs = e->atomic.args;
  const idList_t* rhs = lhs ? lhs->next : nullptr;
  if (!rhs || rhs->next) return -1;
  const int v1 = argValue(lhs, parameters), v2 = argValue(rhs, parameters);
  if (v1 <= 0 || v2 <= 0) return -1;
  return (v1 == v2) != (e->atomic.neg != 0) ? 1 : 0;
}

int atomId(formula_t* f, const int* parameters) {
  int key[ATOM_KEY_SIZE];
  if (f->atomic.id < 1) {
    std::cout << "ERROR: no predicate for " << atomText(f) << '\n';
    end_run(ExitStatus::usage);
  }
  int n = 0;
  key[n++] = f->atomic.id;
  for (const idList_t* a = f->atomic.args; a; a = a->next) {
    if (n >= ATOM_KEY_SIZE - 1) {
      std::cout << "ERROR: atom " << atomText(f) << " has more than " << ATOM_KEY_SIZE - 2 << " arguments\n";
      end_run(ExitStatus::usage);
    }
    if (!a->name.empty() && a->name[0] == '?') {
      if (a->id < 1 || a->id >= ATOM_KEY_SIZE || !parameters) {
        std::cout << "ERROR: variable " << a->name << " is not a parameter in scope in " << atomText(f);
        if (currentSchema) std::cout << " (schema " << currentSchema->name << ")";
        std::cout << '\n';
        end_run(ExitStatus::usage);
      }
      int v = parameters[a->id];
      if (v <= 0) return -1;
      key[n++] = v;
    } else {
      key[n++] = a->id;
    }
  }
  key[n] = -1;
  return readAtomNumber(key);
}

// An atom as 2*id + (1 if negated); equality and unknown atoms give nothing.
static void pushAtomCode(formula_t* f, const int* parameters, std::vector<int>& codes) {
  if (f->atomic.equal) return;
  int id = atomId(f, parameters);
  if (id > 0) codes.push_back(id * 2 + (f->atomic.neg ? 1 : 0));
}

void collectFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      pushAtomCode(f, parameters, codes);
      break;
    case F_AND:
    case F_OR:
    case F_ONEOF:
    case F_UNKNOWN:
      collectFormulaAtoms(f->formula, parameters, codes);
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectFormulaAtoms(m, parameters, codes); });
      break;
    default:
      unexpected("parser(collectFormulaAtoms)", f->type);
  }
}

void formulaAtoms(formula_t* f, const int* parameters, std::set<int>& out) {
  std::vector<int> codes;
  collectFormulaAtoms(f, parameters, codes);
  for (int c : codes) out.insert(c / 2);
}

void formulaAtomsPos(formula_t* f, const int* parameters, int phase, std::set<int>& out) {
  std::vector<int> codes;
  collectFormulaAtoms(f, parameters, codes);
  for (int c : codes)
    if (c % 2 == phase) out.insert(c / 2);
}

void collectPlainFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      pushAtomCode(f, parameters, codes);
      break;
    case F_AND:
      collectPlainFormulaAtoms(f->formula, parameters, codes);
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectPlainFormulaAtoms(m, parameters, codes); });
      break;
    case F_NOT:
      if (f->formula && f->formula->type == F_ATOMIC) {
        collectPlainFormulaAtoms(f->formula, parameters, codes);
      } else {
        std::cout << "parser(collectPlainFormulaAtoms): not of a non atomic formula\n";
        end_run(ExitStatus::usage);
      }
      break;
    default:
      unexpected("parser(collectPlainFormulaAtoms)", f->type);
  }
}

void collectFormulaEquals(formula_t* f, std::vector<formula_t*>& out) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      if (f->atomic.equal) out.push_back(f);
      break;
    case F_AND:
    case F_NOT:
      collectFormulaEquals(f->formula, out);
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectFormulaEquals(m, out); });
      break;
    default:
      unexpected("parser(collectFormulaEquals)", f->type);
  }
}

namespace {
void collectPlainGround(formula_t* f, std::set<int>& out, bool certain) {
  if (!f) return;
  const char* where =
      certain ? "parser(collectPlainFormulaCertainAtoms)" : "parser(collectPlainFormulaPosAtoms)";
  switch (f->type) {
    case F_ATOMIC:
      if (!f->atomic.equal) {
        int id = atomId(f, nullptr);
        out.insert(f->atomic.neg ? -id : id);
      }
      break;
    case F_AND:
      collectPlainGround(f->formula, out, certain);
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectPlainGround(m, out, certain); });
      break;
    case F_NOT:
      if (!certain) break;
      if (f->formula && f->formula->type == F_ATOMIC) {
        collectPlainGround(f->formula, out, certain);
      } else {
        std::cout << where << ": not of a non atomic formula\n";
        end_run(ExitStatus::usage);
      }
      break;
    case F_OR:
    case F_UNKNOWN:
    case F_ONEOF:
      break;
    default:
      unexpected(where, f->type);
  }
}
}  // namespace

void collectPlainFormulaPosAtoms(formula_t* f, std::set<int>& out) { collectPlainGround(f, out, false); }

void collectPlainFormulaCertainAtoms(formula_t* f, std::set<int>& out) { collectPlainGround(f, out, true); }

void collectConjFormulaAtoms(formula_t* f, std::set<int>& out) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      if (!f->atomic.equal) {
        int id = atomId(f, nullptr);
        if (id > 0) out.insert(f->atomic.neg ? -id : id);
      }
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectConjFormulaAtoms(m, out); });
      break;
    default:
      unexpected("parser(collectConjFormulaAtoms)", f->type);
  }
}

int getSimpleFormula(formula_t* f) {
  if (!f || f->type != F_ATOMIC || f->atomic.equal) {
    unexpected("parse(getSimpleFormula)", f ? f->type : 0);
    end_run(ExitStatus::usage);
  }
  int id = atomId(f, nullptr);
  return f->atomic.neg ? -id : id;
}

namespace {

// An or-clause or one-of group whose members may be ground equalities.
void equalityGroup(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals,
                   const formula_t** failed) {
  std::vector<formula_t*> atoms;
  int true_count = 0;
  forEachMember(f->formula, [&](formula_t* m) {
    if (!m || m->type != F_ATOMIC || !m->atomic.equal)
      atoms.push_back(m);
    else if (equalityValue(m, nullptr) == 1)
      ++true_count;
  });
  clause c;
  for (formula_t* m : atoms) collectConjFormulaAtoms(m, c);
  if (f->type == F_OR) {
    if (true_count > 0) return;  // the clause holds
    if (c.empty()) {
      if (!*failed) *failed = f;
      return;
    }
    c_or.insert(std::move(c));
    return;
  }
  // One member of a group holds: a true equality leaves every other false.
  if (true_count > 1 || (true_count == 0 && c.empty())) {
    if (!*failed) *failed = f;
    return;
  }
  if (true_count == 1) {
    for (int l : c) literals.insert(-l);
    return;
  }
  c_oneof.insert(std::move(c));
}

}  // namespace

void getDISJUNCTION(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or,
                    const formula_t** failed) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      if (failed && f->atomic.equal) {
        if (equalityValue(f, nullptr) != 1 && !*failed) *failed = f;
        return;
      }
      literals.insert(getSimpleFormula(f));
      return;
    case F_OR:
    case F_ONEOF: {
      if (f->type == F_OR && !accept_or) break;
      if (failed) {
        equalityGroup(f, c_or, c_oneof, literals, failed);
        return;
      }
      clause c;
      collectConjFormulaAtoms(f->formula, c);
      (f->type == F_ONEOF ? c_oneof : c_or).insert(std::move(c));
      return;
    }
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { getDISJUNCTION(m, c_or, c_oneof, literals, accept_or, failed); });
      return;
    case F_UNKNOWN:
      return;
    default:
      break;
  }
  unexpected("parse(getDISJUNCTION)", f->type);
  end_run(ExitStatus::usage);
}

void getCNF(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or,
            const formula_t** failed) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
    case F_OR:
    case F_UNKNOWN:
    case F_ONEOF:
      getDISJUNCTION(f, c_or, c_oneof, literals, accept_or, failed);
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { getCNF(m, c_or, c_oneof, literals, accept_or, failed); });
      break;
    case F_AND:
      getCNF(f->formula, c_or, c_oneof, literals, accept_or, failed);
      break;
    default:
      unexpected("parse(getCNF)", f->type);
      end_run(ExitStatus::usage);
  }
}

namespace {

// False when a bound equality of the conjunction `prec` fails.
bool equalitiesHold(formula_t* prec, const int* parameters) {
  static std::vector<formula_t*> equals;
  equals.clear();
  collectFormulaEquals(prec, equals);
  for (const formula_t* e : equals)
    if (equalityValue(e, parameters) == 0) return false;
  return true;
}

// The precondition test of a schema kept as disjuncts. The binding is kept
// when some disjunct may hold: its bound equalities are true and, when
// `checkPositive`, its bound positive atoms are reachable. `pos` gets the
// positive atoms every such disjunct shares. Negated atoms never prune here;
// all of them go to `neg`, so one that some operator changes stops the run
// as it does in a conjunction.
template <typename Reachable>
bool walkDisjuncts(const schema_t* schema, const int* parameters, Reachable reachable, bool checkPositive,
                   std::vector<int>& pos, std::vector<int>& neg) {
  static std::vector<int> codes, own, shared;
  bool some = false;
  for (formula_t* d : schema->prec_disjuncts) {
    codes.clear();
    collectPlainFormulaAtoms(d, parameters, codes);
    bool possible = equalitiesHold(d, parameters);
    own.clear();
    for (int c : codes) {
      if (c % 2) {
        neg.push_back(c / 2);
      } else {
        own.push_back(c / 2);
        if (checkPositive && !reachable(c / 2)) possible = false;
      }
    }
    if (!possible) continue;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    if (!some) {
      shared = own;
    } else {
      auto end = std::set_intersection(shared.begin(), shared.end(), own.begin(), own.end(), shared.begin());
      shared.erase(end, shared.end());
    }
    some = true;
  }
  if (some) pos.insert(pos.end(), shared.begin(), shared.end());
  return some;
}

// The walk shared by operatorAtoms and operatorAtomsScan. Positive
// precondition atoms go to `pos`, negated ones that `reachable` rejects to
// `neg`; effect and condition codes to `effects` and `conds` (if given).
template <typename Reachable>
bool walkOperator(schema_t* schema, const int* parameters, Reachable reachable, bool checkPositive,
                  std::vector<int>& pos, std::vector<int>& neg, std::vector<int>* effects, std::vector<int>* conds,
                  int* neg_pruned) {
  static std::vector<int> codes;
  SchemaScope scope(schema);
  if (neg_pruned) *neg_pruned = 0;

  if (schema->prec_dnf) {
    if (!walkDisjuncts(schema, parameters, reachable, checkPositive, pos, neg)) return false;
    if (effects) collectEffectAtoms(schema->effect, parameters, *effects, conds);
    return true;
  }

  codes.clear();
  collectPlainFormulaAtoms(schema->prec, parameters, codes);
  for (int c : codes) {
    int a = c / 2;
    if (c % 2 == 0) {
      pos.push_back(a);
    } else if (reachable(a)) {
      if (neg_pruned) *neg_pruned = a;
      return false;
    } else {
      neg.push_back(a);
    }
  }

  if (!equalitiesHold(schema->prec, parameters)) return false;

  if (effects) collectEffectAtoms(schema->effect, parameters, *effects, conds);
  return true;
}

}  // namespace

bool operatorAtoms(schema_t* schema, const int* parameters, std::set<int>& prec, std::set<int>& add,
                   std::set<int>& del, const std::set<int>* reachable_atoms, std::set<int>* neg_prec,
                   std::set<int>* conds, int* neg_pruned) {
  static std::vector<int> pos, neg, effects, condCodes;
  pos.clear(), neg.clear(), effects.clear(), condCodes.clear();
  auto reachable = [reachable_atoms](int a) { return reachable_atoms && reachable_atoms->count(a) > 0; };
  bool ok = walkOperator(schema, parameters, reachable, reachable_atoms != nullptr, pos, neg, &effects,
                         conds ? &condCodes : nullptr, neg_pruned);
  prec.insert(pos.begin(), pos.end());
  if (neg_prec) neg_prec->insert(neg.begin(), neg.end());
  if (!ok) return false;
  for (int c : effects) (c % 2 ? del : add).insert(c / 2);
  if (conds)
    for (int c : condCodes) conds->insert(c % 2 ? -(c / 2) : c / 2);
  return true;
}

bool operatorAtomsScan(schema_t* schema, const int* parameters, bool (*reachable)(int), std::vector<int>& pos,
                       std::vector<int>& neg, int* neg_pruned, std::vector<int>* effects, std::vector<int>* conds) {
  static std::vector<int> scratch;
  pos.clear(), neg.clear(), scratch.clear();
  if (conds) conds->clear();
  std::vector<int>& eff = effects ? *effects : scratch;
  eff.clear();
  return walkOperator(schema, parameters, reachable, reachable != nullptr, pos, neg, &eff, conds, neg_pruned);
}

bool operatorPrecAtomsScan(schema_t* schema, const int* parameters, bool (*reachable)(int), std::vector<int>& pos,
                           std::vector<int>& neg, int* neg_pruned) {
  pos.clear(), neg.clear();
  return walkOperator(schema, parameters, reachable, reachable != nullptr, pos, neg, nullptr, nullptr, neg_pruned);
}

void collectEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes,
                        std::vector<int>* cond_codes) {
  if (!f) return;
  switch (f->type) {
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectEffectAtoms(m, parameters, codes, cond_codes); });
      break;
    case F_ATOMIC:
      collectFormulaAtoms(f, parameters, codes);
      break;
    case F_WHEN:
      // An effect its equalities rule out for this binding adds nothing.
      if (!conditionEqualitiesHold(f->formula, parameters, false)) break;
      if (cond_codes) collectFormulaAtoms(f->formula, parameters, *cond_codes);
      collectFormulaAtoms(f->effect, parameters, codes);
      break;
    case F_SET:
      assignmentUnsupported();
    default:
      unexpected("parse(collectEffectAtoms)", f->type);
  }
}

void collectUncondEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      collectFormulaAtoms(f, parameters, codes);
      break;
    case F_LIST:
      forEachMember(f, [&](formula_t* m) { collectUncondEffectAtoms(m, parameters, codes); });
      break;
    case F_AND:
      collectUncondEffectAtoms(f->formula, parameters, codes);
      std::cout << "CHECK: pass through AND in collectEffectAtoms\n";
      break;
    case F_WHEN:
      break;
    case F_SET:
      assignmentUnsupported();
    default:
      unexpected("parse(collectEffectAtoms)", f->type);
  }
}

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
      unexpected("parse(collectCondEffectAtoms)", f->type);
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
// would print or stop, so that such a schema keeps the general walk.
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

bool compileEqualitySide(const idList_t* a, int& code) {
  if (!a->name.empty() && a->name[0] == '?') {
    if (a->id < 1 || a->id >= ATOM_KEY_SIZE) return false;
    code = -a->id;
  } else {
    if (a->id < 1) return false;
    code = a->id;
  }
  return true;
}

// The equalities of a plain condition.
bool compileEqualities(const formula_t* f, std::vector<EqualityKey>& out) {
  if (!f) return true;
  switch (f->type) {
    case F_ATOMIC: {
      if (!f->atomic.equal) return true;
      const idList_t* lhs = f->atomic.args;
      const idList_t* rhs = lhs ? lhs->next : nullptr;
      EqualityKey e{0, 0, f->atomic.neg != 0};
      if (!rhs || rhs->next || !compileEqualitySide(lhs, e.lhs) || !compileEqualitySide(rhs, e.rhs)) return false;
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
  static std::vector<int> codes;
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
