// Name resolution, name tables, types, candidate objects and instantiation.
#pragma once
#include <string>
#include <vector>

#include "pddl/parse_tree.h"

struct instantiation_t {
  idList_t* var = nullptr;
  idList_t* val = nullptr;
  instantiation_t* next = nullptr;
};

// The name tables, for one run: emptied by resetNames() and
// reset_pddl_state() (pddl/run_state.h).
struct NameTables {
  std::vector<formula_t*> later_formula;
  std::vector<idList_t*> later_object;
  std::vector<const char*> _low_predicateName;  // [number - 1], null when replaced
  std::vector<const char*> _low_objectName;
  std::vector<const char*> _low_schemaName;
  std::vector<std::vector<int>> _low_vars;    // per schema, maxParameters + 1 ints
  std::vector<std::vector<int>> _low_values;  // [s + (k-1)*_low_numberSchema], 0-terminated
  // Where the names being resolved live ("schema MOVE", "the goal"). A
  // variable out of scope there is an error once both files are read. Empty
  // while macro bodies are resolved: their variables get bound where the
  // macro is used.
  std::string resolution_context;
};
extern NameTables name_tables;
inline auto& later_formula = name_tables.later_formula;
inline auto& later_object = name_tables.later_object;
inline auto& _low_predicateName = name_tables._low_predicateName;
inline auto& _low_objectName = name_tables._low_objectName;
inline auto& _low_schemaName = name_tables._low_schemaName;
inline auto& _low_vars = name_tables._low_vars;
inline auto& _low_values = name_tables._low_values;
inline auto& resolution_context = name_tables.resolution_context;

void idMatchArgsVars(formula_t* f, idList_t* vars);
void rescue_later();
void generateNames();
bool isOfType(idList_t* t1, idList_t* t2);
void generateVarsAndValues();
instantiation_t* buildInstantiation(idList_t* vars, idList_t* args);
formula_t* copyReplaceFormula(formula_t* f, instantiation_t* inst);
formula_t* instantiateFormula(formula_t* f, idList_t* vars, instantiation_t* inst, formula_t* result);
formula_t* unfoldQuantifiers(formula_t* f);
formula_t* linearizeEffect(formula_t* f, formula_t*& tail);

// Unfolds the quantifiers of every schema's effects over the complete objects
// table and flattens them; called once after both files are read. Before that
// it stops the run (status 1) on a variable used out of scope or a cycle in
// the type hierarchy. Runs at most once.
void expandSchemaEffects();


// Makes `cell` (a cell of a schema's effect list) hold the flattened
// expansion of one effect alternative: at once when the alternative has no
// quantifier, else in expandSchemaEffects, when every object is known.
void setEffectAlternative(formula_t* cell, formula_t* alternative);

// Tells expandSchemaEffects that a file did not parse: the run stops after
// the parse, so there is nothing to expand or check.
void noteParseFailure();

// Whether an atom resolved so far may have another argument count than its
// predicate's declaration (false: none has).
bool arityMayDisagree();
// Tells name resolution that a predicate's declaration was replaced, so
// atoms resolved before may disagree with the new one.
void notePredicateReplaced();

// Tells the type test that the `types` table changed.
void typesChanged();

// Empties the tables of this module (for tests and tools).
void resetNames();
