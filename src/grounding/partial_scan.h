// Incremental test of partial bindings during grounding.
//
// The enumeration binds a schema's parameters one position at a time and,
// after each, tests the fully bound part of the schema. Everything bound at
// an earlier position was already looked up and tested there, and
// reachability only grows, so the test at a position needs only the atoms
// that position completes, plus the negated preconditions (an atom may have
// become reachable since). A schema's atoms are compiled once into flat
// templates grouped by the position that completes them; atoms are still
// looked up in the order the general walk would, so the atom numbering is
// the same.
#pragma once

#include <vector>

#include "grounding/atom_table.h"
#include "pddl/parse_tree.h"

struct atom_template_t {
  int key[ATOM_KEY_SIZE];  // predicate, then per argument an object (> 0) or -parameter
  int length;     // entries before the terminator
  bool negated;
  int level;      // index in the binding order of the position completing it
  int block;      // atomBlockOf its predicate and arity when compiled
  // Atoms of a conditional effect with equalities in its condition: the
  // position + 1 of those in schema_scan_t::guards; 0 otherwise.
  int guard = 0;
  // Set by the caller: every key the template can be built into names an
  // atom entered already, so a lookup only for its number may be skipped.
  bool entered = false;
};

struct equality_template_t {
  int lhs, rhs;   // object (> 0) or -parameter
  bool negated;
  int level;
};

struct schema_scan_t {
  bool usable = false;  // false: the schema needs the general walk
  unsigned blockGeneration = 0;  // of the atom blocks the templates name
  std::vector<std::vector<atom_template_t>> precAt;    // positive and negated, by level
  std::vector<std::vector<equality_template_t>> equalAt;
  // Condition atoms excluded; empty when the order binds no parameter.
  std::vector<std::vector<atom_template_t>> effectAt;
  std::vector<atom_template_t> negated;                // negated preconditions, walk order
  // For complete bindings: the effect atoms and the conditions of
  // conditional effects, in walk order; `condition` tells them apart.
  bool effectsUsable = false;
  std::vector<atom_template_t> effects;
  std::vector<char> condition;
  // The equalities of conditions: a conditional effect one of them rules
  // out for the values bound is not looked up (`level` unused).
  std::vector<std::vector<equality_template_t>> guards;
  // With `effectsUsable`: by predicate number, whether an atom of the
  // effects or conditions names it (bound or not).
  std::vector<char> effectPredicates;
};

// Compiles `schema` for the binding order `positions` (parameter numbers,
// 0-terminated). The result is not usable when the schema holds anything
// whose general walk prints or stops (unexpected kinds, bad atoms).
schema_scan_t compileSchemaScan(const schema_t* schema, const int* positions);

// For a complete binding of a schema whose scan has `effectsUsable`: the
// codes (2 * atom + 1 if negated) of the effect atoms and of the conditions,
// looked up in the order of the general walk.
void completeEffectCodes(const schema_scan_t& scan, const int* parameters, std::vector<int>& effects,
                         std::vector<int>& conds);

// Tests the binding at `level` of the order as the general walk would
// (returns whether the binding is kept). Negated preconditions completed at
// this level go to `newNegated`; the first negated atom that `blocksNegated`
// accepts prunes the binding and goes to `*negPruned` (0 otherwise).
// When `waitFor` is given and the binding is pruned, it gets what could make
// it pass later: the first unreachable positive atom at this level, or -1
// when nothing can (an equality failed, or an unreachable atom's predicate
// is not in `addable`, the predicates some effect can make reachable).
bool scanLevel(const schema_scan_t& scan, int level, const int* parameters, bool (*reachable)(int),
               bool (*blocksNegated)(int), std::vector<int>& newNegated, int* negPruned, int* waitFor = nullptr,
               const std::vector<char>* addable = nullptr);

// Whether the binding at `level` may pass now or later: false when a bound
// equality of the level fails or an unreachable positive atom of the level
// has a predicate outside `addable`. Looks up the level's positive atoms
// only.
bool levelMayPass(const schema_scan_t& scan, int level, const int* parameters, bool (*reachable)(int),
                  const std::vector<char>& addable);
