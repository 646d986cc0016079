// Queries that turn formulas into ground atoms, literals, clauses and actions.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logic/clauses.h"
#include "pddl/parse_tree.h"

class Act;
class AtomRenumbering;

// Whether an equality (its negation as written included) holds for the
// values bound: 1 it holds, 0 it fails, -1 a side has no value (or it has
// not two sides).
int equalityValue(const formula_t* e, const int* parameters);
int atomId(formula_t* f, const int* parameters);
// The text of a formula of literals, and, or and oneof, for messages.
std::string formulaText(const formula_t* f);
void collectFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
void formulaAtoms(formula_t* f, const int* parameters, std::set<int>& out);
void formulaAtomsPos(formula_t* f, const int* parameters, int phase, std::set<int>& out);
void collectPlainFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
void collectFormulaEquals(formula_t* f, std::vector<formula_t*>& out);
void collectPlainFormulaPosAtoms(formula_t* f, std::set<int>& out);
void collectPlainFormulaCertainAtoms(formula_t* f, std::set<int>& out);
void collectConjFormulaAtoms(formula_t* f, std::set<int>& out);
int getSimpleFormula(formula_t* f);
// With `failed`, ground equalities are evaluated: a true one is dropped, or
// makes its or-clause hold, or leaves the other members of its one-of group
// false; a false one is dropped from a clause or group. The first false
// equality that leaves the formula unsatisfiable (alone, or as the last
// member of a clause or group) goes to *failed, when that is still null.
// Without it, equalities in clauses are skipped.
void getDISJUNCTION(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or,
                    const formula_t** failed = nullptr);
void getCNF(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or,
            const formula_t** failed = nullptr);
// When it returns false because a negated precondition atom is reachable and
// `neg_pruned` is given, that atom is stored there (0 otherwise).
bool operatorAtoms(schema_t* schema, const int* parameters, std::set<int>& prec, std::set<int>& add,
                   std::set<int>& del, const std::set<int>* reachable_atoms, std::set<int>* neg_prec,
                   std::set<int>* conds, int* neg_pruned = nullptr);
// The same walk as operatorAtoms with plain vectors: `pos` gets the positive
// precondition atoms, `neg` the negated ones `reachable` rejects (an atom it
// accepts prunes the instance), `effects`
// and `conds` (when given) the atom codes of the effects and of the
// conditions of conditional effects. Effect atoms are looked up in any case.
bool operatorAtomsScan(schema_t* schema, const int* parameters, bool (*reachable)(int), std::vector<int>& pos,
                       std::vector<int>& neg, int* neg_pruned, std::vector<int>* effects = nullptr,
                       std::vector<int>* conds = nullptr);
// The precondition part of operatorAtomsScan alone: no effect is looked up.
bool operatorPrecAtomsScan(schema_t* schema, const int* parameters, bool (*reachable)(int), std::vector<int>& pos,
                           std::vector<int>& neg, int* neg_pruned);
void collectEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes,
                        std::vector<int>* cond_codes);
void collectUncondEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
// With `disjunct` k > 0 the precondition is the k-th disjunct (from 1) of a
// schema kept as disjuncts; false also when that disjunct cannot hold.
// `no_effect`, when given, tells a false result that came only from an
// action that changes nothing (its precondition in act.prec) from one whose
// precondition can never hold.
bool operatorAtomsWhen(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                       const std::set<int>& reachable_atoms, const std::set<int>* static_positive_atoms,
                       int disjunct = 0, bool* no_effect = nullptr);
// A set of atom numbers as one mark per number, for the membership tests
// made per ground operator.
class AtomMarks {
 public:
  AtomMarks() = default;
  explicit AtomMarks(const std::set<int>& atoms);
  // From atoms in ascending order.
  explicit AtomMarks(const std::vector<int>& ascending);
  bool operator()(int a) const { return a >= 0 && static_cast<size_t>(a) < marks_.size() && marks_[static_cast<size_t>(a)]; }

 private:
  std::vector<char> marks_;
};
// The formula walks of operatorAtomsWhenMarked made once per schema into
// flat lists of atom keys, for a pass over many grounded operators. Valid
// while the schemas and their formulas are.
class OperatorWalks {
 public:
  struct Compiled;
  OperatorWalks();
  ~OperatorWalks();
  OperatorWalks(const OperatorWalks&) = delete;
  OperatorWalks& operator=(const OperatorWalks&) = delete;
  // Null when some walk of the schema may print or stop: it keeps the
  // general walk.
  const Compiled* of(const schema_t* schema);

 private:
  std::vector<std::pair<const schema_t*, std::unique_ptr<Compiled>>> compiled_;
  size_t last_ = 0;
};
// The same with the sets as marks; with `walks`, through the compiled walks.
bool operatorAtomsWhenMarked(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                             const AtomMarks& reachable, const AtomMarks* static_positive, int disjunct = 0,
                             OperatorWalks* walks = nullptr);
int collectCondEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes, Act& act,
                           const AtomRenumbering* r2a, const std::set<int>& reachable_atoms,
                           const std::set<int>* static_positive_atoms);
