// Queries that turn formulas into ground atoms, literals, clauses and actions.
#pragma once
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "logic/clauses.h"
#include "pddl/parse_tree.h"

class Act;
class AtomRenumbering;

int atomId(formula_t* f, const int* parameters);
void collectFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
void formulaAtoms(formula_t* f, const int* parameters, std::set<int>& out);
void formulaAtomsPos(formula_t* f, const int* parameters, int phase, std::set<int>& out);
void collectPlainFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
void collectFormulaEquals(formula_t* f, std::vector<formula_t*>& out);
void collectPlainFormulaPosAtoms(formula_t* f, std::set<int>& out);
void collectPlainFormulaCertainAtoms(formula_t* f, std::set<int>& out);
void collectConjFormulaAtoms(formula_t* f, std::set<int>& out);
int getSimpleFormula(formula_t* f);
void getDISJUNCTION(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or);
void getCNF(formula_t* f, clauses& c_or, clauses& c_oneof, std::set<int>& literals, bool accept_or);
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
bool operatorAtomsWhen(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                       const std::set<int>& reachable_atoms, const std::set<int>* static_positive_atoms,
                       int disjunct = 0);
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
