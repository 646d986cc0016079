// Normal forms of the formulas that are read as conditions: preconditions,
// conditions of conditional effects and the goal.
#pragma once
#include <cstddef>
#include <vector>

#include "pddl/parse_tree.h"

// More terms than this in a normal form stop the run.
constexpr size_t kMaxNormalFormTerms = 64;

struct normal_form_t {
  // Each term is a list of literals (atomic nodes, equalities included):
  // a conjunction in a disjunctive form, a clause in a conjunctive one.
  std::vector<std::vector<formula_t*>> terms;
  const formula_t* untranslatable = nullptr;  // a node no form can hold
  bool too_large = false;                     // more than kMaxNormalFormTerms terms
};

// Negations are pushed to the atoms; quantifiers must be unfolded before.
// Terms follow the source order of the formula.
normal_form_t disjunctiveNormalForm(formula_t* f);
normal_form_t conjunctiveNormalForm(formula_t* f);

// True for atoms, conjunctions and lists of them: what the plain walkers read.
bool isPlainConjunction(const formula_t* f);

// Tests the conditions of the conditional effects in the flat effect list
// `list` while they are fresh from the parser; when all are conjunctions of
// literals, normalizeConditions keeps the list without reading them again.
// The list must not change until then.
void noteEffectList(const formula_t* list);
// Forgets the noted lists (for a new parse in the same process: their
// memory may come back as other lists).
void forgetEffectLists();

// A conjunction (kind 2) of the given literals.
formula_t* conjunctionOf(const std::vector<formula_t*>& literals);

// Text naming a construct that cannot be translated, e.g. "(oneof ...)".
const char* constructText(const formula_t* f);

// Unfolds the quantifiers of every precondition and of the goal, keeps each
// precondition that is not a conjunction of literals as its disjunctive
// normal form, splits conditional effects whose condition is not one into
// one conditional effect per disjunct, and brings a goal with nested
// connectives into conjunctive normal form. Anything that cannot be
// translated stops the run (status 1). Formulas that are already
// conjunctions of literals are left exactly as they are.
void normalizeConditions();
