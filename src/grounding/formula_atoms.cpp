/*
 * Turns formulas into ground atom numbers under a parameter binding and tests with them whether an
 * operator's precondition may hold. Lookups go through atomId, which builds a table key from a
 * predicate and its arguments; the collectors above it recurse over the formula tree. Walks that
 * take a binding give codes of 2*id plus a negation bit, while walks of ground formulas give
 * signed ids. getCNF sorts a ground formula into literals, or-clauses and one-of groups. The three
 * operator functions share walkOperator and the file's scratch lists, so one such walk must end
 * before another starts.
 */
#include "grounding/formula_atoms.h"

#include <algorithm>
#include <iostream>

#include "base/errors.h"
#include "base/input_messages.h"
#include "grounding/atom_table.h"
#include "grounding/run_state.h"

// atomId checks a variable's index against ATOM_KEY_SIZE but then reads the binding with it, so a
// shorter binding array would be read past its end.
static_assert(BINDING_SLOTS == ATOM_KEY_SIZE, "a binding and an atom key have as many entries");

namespace {

// Scratch lists of the walks, kept for their room: none outlives a call.
struct FormulaAtomsScratch {
  // The lists are separate because the calls nest: operatorAtoms hands setPos and setNeg down to
  // walkOperator, and walkDisjuncts clears and refills its own three while those are still being
  // filled.
  std::vector<int> disjunctCodes, disjunctOwn, disjunctShared;
  std::vector<int> walkCodes;
  std::vector<int> setPos, setNeg, setEffects, setConds;
  std::vector<int> scanScratch;
};
FormulaAtomsScratch scratchLists;

}  // namespace

// Builds the key as predicate id, argument ids, then -1, and returns the number the atom table has
// for it. Returns -1 when a variable is not bound yet. A null `parameters` means the formula must
// be ground, and any variable in it ends the run.
int atomId(formula_t* f, const int* parameters) {
  int key[ATOM_KEY_SIZE];
  if (f->atomic.id < 1) {
    input_messages() << "ERROR: no predicate for " << atomText(f) << '\n';
    end_run(ExitStatus::usage);
  }
  int n = 0;
  key[n++] = f->atomic.id;
  for (const idList_t* a = f->atomic.args; a; a = a->next) {
    // One slot stays free for the closing -1. If ATOM_KEY_SIZE were 10, the predicate would take
    // slot 0, eight arguments slots 1 to 8 and the end mark slot 9; a ninth argument stops here.
    if (n >= ATOM_KEY_SIZE - 1) {
      input_messages() << "ERROR: atom " << atomText(f) << " has more than " << ATOM_KEY_SIZE - 2 << " arguments\n";
      end_run(ExitStatus::usage);
    }
    // A leading '?' marks a variable, whose id is its slot in the binding. Slot 0 holds no
    // parameter, hence the lower bound of 1. The ids of other arguments go into the key as they
    // are.
    if (!a->name.empty() && a->name[0] == '?') {
      if (a->id < 1 || a->id >= ATOM_KEY_SIZE || !parameters) {
        input_messages() << "ERROR: variable " << a->name << " is not a parameter in scope in " << atomText(f);
        if (const schema_t* s = schemaInScope()) input_messages() << " (schema " << s->name << ")";
        input_messages() << '\n';
        end_run(ExitStatus::usage);
      }
      int v = parameters[a->id];
      // Zero or less means unbound, as in the partial bindings of an enumeration. The atom cannot
      // be named yet, so no lookup is made.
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
  // Atom 7 gives 14, and 15 when negated; c / 2 and c % 2 undo this. Dropping ids below 1 is what
  // lets a partly bound precondition be walked: an atom with an open variable puts no condition on
  // the binding yet.
  if (id > 0) codes.push_back(id * 2 + (f->atomic.neg ? 1 : 0));
}

// Gathers the atoms below and, or, one-of and unknown alike, so the codes no longer tell which
// connective an atom stood under. Duplicates stay in the list.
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
      unexpectedFormula("parser(collectFormulaAtoms)", f->type);
  }
}

void formulaAtoms(formula_t* f, const int* parameters, std::set<int>& out) {
  std::vector<int> codes;
  collectFormulaAtoms(f, parameters, codes);
  // The sign is lost here: codes 14 and 15 both insert atom 7.
  for (int c : codes) out.insert(c / 2);
}

// `phase` is the negation bit of the code: 0 selects the positive atoms, 1 the negated ones.
void formulaAtomsPos(formula_t* f, const int* parameters, int phase, std::set<int>& out) {
  std::vector<int> codes;
  collectFormulaAtoms(f, parameters, codes);
  for (int c : codes)
    if (c % 2 == phase) out.insert(c / 2);
}

// The stricter walk, used for preconditions: an or, one-of or unknown is reported as unexpected,
// since callers read the result as a plain conjunction or as a single disjunct of one.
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
        // The sign comes from the atom's own neg flag; the not node itself does not flip it.
        collectPlainFormulaAtoms(f->formula, parameters, codes);
      } else {
        std::cout << "parser(collectPlainFormulaAtoms): not of a non atomic formula\n";
        end_run(ExitStatus::usage);
      }
      break;
    default:
      unexpectedFormula("parser(collectPlainFormulaAtoms)", f->type);
  }
}

namespace {
// Walks a ground conjunction and inserts signed ids. `certain` decides what a not node does: its
// atom is collected when true, and the node is passed over when false. Or, one-of and unknown
// parts add nothing in either mode, as they settle no single atom.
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
      unexpectedFormula(where, f->type);
  }
}
}  // namespace

void collectPlainFormulaPosAtoms(formula_t* f, std::set<int>& out) { collectPlainGround(f, out, false); }

void collectPlainFormulaCertainAtoms(formula_t* f, std::set<int>& out) { collectPlainGround(f, out, true); }

// Reads a member or a list of members as signed literals, so atom 7 gives 7 and its negation -7.
// Equalities are skipped, and an and node is reported as unexpected. The clause builders use it to
// fill one clause.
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
      unexpectedFormula("parser(collectConjFormulaAtoms)", f->type);
  }
}

// Accepts exactly one ground atom that is not an equality and returns its signed id; a null
// formula or anything else ends the run.
int getSimpleFormula(formula_t* f) {
  if (!f || f->type != F_ATOMIC || f->atomic.equal) {
    unexpectedFormula("parse(getSimpleFormula)", f ? f->type : 0);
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
  // Equalities are taken out and only the true ones counted. A false one needs no record, because
  // it just shortens the group.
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
    // Every member was a false equality, or there was none, so nothing can make the clause true.
    // Only the first such formula is kept in *failed.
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
    // With one true equality beside atoms 7 and 9, the literals -7 and -9 are added and no group
    // is stored. A negated member -7 becomes 7.
    for (int l : c) literals.insert(-l);
    return;
  }
  c_oneof.insert(std::move(c));
}

}  // namespace

// Handles one conjunct: an atom becomes a literal, an or-clause or one-of group goes to its own
// set. Being sets, these merge repeated literals and clauses.
void getDISJUNCTION(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or,
                    const formula_t** failed) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      // Only with `failed` is a lone equality evaluated. Without it, the equality reaches
      // getSimpleFormula, which ends the run.
      if (failed && f->atomic.equal) {
        if (equalityValue(f, nullptr) != 1 && !*failed) *failed = f;
        return;
      }
      literals.insert(getSimpleFormula(f));
      return;
    case F_OR:
    case F_ONEOF: {
      // Leaving the switch leads to the error at the end, so an or is refused when `accept_or` is
      // false; one-of groups are accepted regardless.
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
  unexpectedFormula("parse(getDISJUNCTION)", f->type);
  end_run(ExitStatus::usage);
}

// Descends through and nodes and lists, and leaves each other conjunct to getDISJUNCTION. Lists
// must be walked here, because getDISJUNCTION would refuse an and nested in one.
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
      unexpectedFormula("parse(getCNF)", f->type);
      end_run(ExitStatus::usage);
  }
}

namespace {

// The precondition test of a schema kept as disjuncts. The binding is kept
// when some disjunct may hold: its bound equalities are true and, when
// `checkPositive`, its bound positive atoms are reachable. `pos` gets the
// positive atoms every such disjunct shares. Negated atoms never prune here;
// all of them go to `neg`, so one that some operator changes stops the run
// as it does in a conjunction.
template <typename Reachable>
bool walkDisjuncts(const schema_t* schema, const int* parameters, Reachable reachable, bool checkPositive,
                   std::vector<int>& pos, std::vector<int>& neg) {
  std::vector<int>& codes = scratchLists.disjunctCodes;
  std::vector<int>& own = scratchLists.disjunctOwn;
  std::vector<int>& shared = scratchLists.disjunctShared;
  bool some = false;
  for (formula_t* d : schema->prec_disjuncts) {
    codes.clear();
    collectPlainFormulaAtoms(d, parameters, codes);
    bool possible = equalitiesHold(d, parameters);
    own.clear();
    for (int c : codes) {
      if (c % 2) {
        // Done before `possible` is looked at, so negated atoms of disjuncts that are ruled out
        // are reported too.
        neg.push_back(c / 2);
      } else {
        own.push_back(c / 2);
        // The loop goes on after a miss, so that the negated atoms behind it still reach `neg`.
        if (checkPositive && !reachable(c / 2)) possible = false;
      }
    }
    if (!possible) continue;
    // set_intersection needs sorted input, and removing repeats keeps each shared atom single.
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    // The first possible disjunct sets the list and later ones can only shrink it: {3, 5} followed
    // by {5, 8} leaves {5}. This assignment also replaces what an earlier call left in `shared`.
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
  std::vector<int>& codes = scratchLists.walkCodes;
  // Lets atomId name the schema when it reports a variable that is not in scope.
  SchemaScope scope(schema);
  // Cleared first, so a caller can tell a binding pruned by a negated atom from one that failed
  // for another reason.
  if (neg_pruned) *neg_pruned = 0;

  // In this form no single negated atom prunes the binding, so *neg_pruned stays 0 whatever the
  // result.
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
      // Reachability of positive atoms is not tested on this path; `checkPositive` serves the
      // disjuncts only. groundBinding, for one, runs allReachable over `pos` afterwards.
      pos.push_back(a);
    } else if (reachable(a)) {
      if (neg_pruned) *neg_pruned = a;
      return false;
    } else {
      neg.push_back(a);
    }
  }

  // Tested after the atoms, so a binding that fails on both counts still reports its pruning atom.
  // Effects come last and are looked up only for bindings that passed.
  if (!equalitiesHold(schema->prec, parameters)) return false;

  if (effects) collectEffectAtoms(schema->effect, parameters, *effects, conds);
  return true;
}

}  // namespace

// Adds to the caller's sets without clearing them, unlike the vector versions below. A null
// `reachable_atoms` makes no atom count as reachable: negated atoms then never prune, and positive
// ones in disjuncts are not checked.
bool operatorAtoms(schema_t* schema, const int* parameters, std::set<int>& prec, std::set<int>& add,
                   std::set<int>& del, const std::set<int>* reachable_atoms, std::set<int>* neg_prec,
                   std::set<int>* conds, int* neg_pruned) {
  std::vector<int>& pos = scratchLists.setPos;
  std::vector<int>& neg = scratchLists.setNeg;
  std::vector<int>& effects = scratchLists.setEffects;
  std::vector<int>& condCodes = scratchLists.setConds;
  pos.clear(), neg.clear(), effects.clear(), condCodes.clear();
  auto reachable = [reachable_atoms](int a) { return reachable_atoms && reachable_atoms->count(a) > 0; };
  bool ok = walkOperator(schema, parameters, reachable, reachable_atoms != nullptr, pos, neg, &effects,
                         conds ? &condCodes : nullptr, neg_pruned);
  // Inserted before the verdict is looked at, so a rejected binding also leaves the precondition
  // atoms gathered so far.
  prec.insert(pos.begin(), pos.end());
  if (neg_prec) neg_prec->insert(neg.begin(), neg.end());
  if (!ok) return false;
  // An odd code is a negated effect and goes to `del`, an even one to `add`: 14 adds atom 7, 15
  // deletes it.
  for (int c : effects) (c % 2 ? del : add).insert(c / 2);
  if (conds)
    for (int c : condCodes) conds->insert(c % 2 ? -(c / 2) : c / 2);
  return true;
}

// Clears every output list first, so after a rejection `effects` and `conds` are empty while `pos`
// and `neg` may be partly filled.
bool operatorAtomsScan(schema_t* schema, const int* parameters, bool (*reachable)(int), std::vector<int>& pos,
                       std::vector<int>& neg, int* neg_pruned, std::vector<int>* effects, std::vector<int>* conds) {
  std::vector<int>& scratch = scratchLists.scanScratch;
  pos.clear(), neg.clear(), scratch.clear();
  if (conds) conds->clear();
  // The scratch list stands in when the caller wants no effects, because walkOperator skips the
  // effect formula altogether on a null pointer.
  std::vector<int>& eff = effects ? *effects : scratch;
  eff.clear();
  return walkOperator(schema, parameters, reachable, reachable != nullptr, pos, neg, &eff, conds, neg_pruned);
}

// The null effect list makes walkOperator stop after the precondition. groundBinding uses this
// when the effect codes come from the schema's compiled list instead.
bool operatorPrecAtomsScan(schema_t* schema, const int* parameters, bool (*reachable)(int), std::vector<int>& pos,
                           std::vector<int>& neg, int* neg_pruned) {
  pos.clear(), neg.clear();
  return walkOperator(schema, parameters, reachable, reachable != nullptr, pos, neg, nullptr, nullptr, neg_pruned);
}

// Gathers conditional and unconditional effects into one list, with negated atoms as odd codes for
// deletes. Conditions are kept apart in `cond_codes`, so the link between a condition and its
// effect is not recorded.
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
      unexpectedFormula("parse(collectEffectAtoms)", f->type);
  }
}

// Leaves conditional effects out entirely, even those whose condition would hold for this binding.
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
      unexpectedFormula("parse(collectEffectAtoms)", f->type);
  }
}


// No result depends on this, since each walk clears or overwrites its lists before reading them.
void reset_formula_atoms_state() { scratchLists = FormulaAtomsScratch{}; }
