// Name resolution, name tables, types, candidate objects and instantiation.
#pragma once
#include <vector>

#include "pddl/parse_tree.h"

struct instantiation_t {
  idList_t* var = nullptr;
  idList_t* val = nullptr;
  instantiation_t* next = nullptr;
};

extern std::vector<formula_t*> later_formula;
extern std::vector<idList_t*> later_object;
extern std::vector<const char*> _low_predicateName;  // [number - 1], null when replaced
extern std::vector<const char*> _low_objectName;
extern std::vector<const char*> _low_schemaName;
extern std::vector<std::vector<int>> _low_vars;    // per schema, maxParameters + 1 ints
extern std::vector<std::vector<int>> _low_values;  // [s + (k-1)*_low_numberSchema], 0-terminated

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
// table and flattens them; called once after both files are read.
void expandSchemaEffects();
