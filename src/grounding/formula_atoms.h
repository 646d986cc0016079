// Formulas as ground atoms: atom lookups in the atom table, the atom codes
// of formulas and effects, clauses (CNF), and the walk of an operator's
// precondition and effects that grounding tests each binding with. Each call
// walks the formula once; atoms are looked up (and entered when new) in the
// atom table.
#pragma once
#include <set>
#include <vector>

#include "logic/clauses.h"
#include "pddl/queries.h"

int atomId(formula_t* f, const int* parameters);
void collectFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
void formulaAtoms(formula_t* f, const int* parameters, std::set<int>& out);
void formulaAtomsPos(formula_t* f, const int* parameters, int phase, std::set<int>& out);
void collectPlainFormulaAtoms(formula_t* f, const int* parameters, std::vector<int>& codes);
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
