// Queries on formulas that need no ground atom: their text, the values of
// their equalities, the schema in scope for messages.
#pragma once
#include <string>
#include <vector>

#include "pddl/parse_tree.h"

// Entries of a binding: values of parameters 1..BINDING_SLOTS - 1 (ground
// atom keys have as many entries).
constexpr int BINDING_SLOTS = 20;

// Whether an equality (its negation as written included) holds for the
// values bound: 1 it holds, 0 it fails, -1 a side has no value (or it has
// not two sides).
int equalityValue(const formula_t* e, const int* parameters);
// False when a bound equality of the conjunction `prec` fails.
bool equalitiesHold(formula_t* prec, const int* parameters);
// Whether the equalities of the plain condition `f` allow it to hold for
// the values bound. With `complete`, every side must have a value (the
// input checks made sure of it); otherwise a side without one leaves its
// equality undecided.
bool conditionEqualitiesHold(const formula_t* f, const int* parameters, bool complete);
void collectFormulaEquals(formula_t* f, std::vector<formula_t*>& out);
// The two sides of the equality atom `e` as codes: -k for parameter k, the
// object's number for a constant. False when it has not two sides, or a side
// is neither a parameter of a binding nor a known object.
bool equalitySides(const formula_t* e, int& lhs, int& rhs);
// The text of a formula of literals, and, or and oneof, for messages.
std::string formulaText(const formula_t* f);
// The text of an atom as written: "(NAME args)".
std::string atomText(const formula_t* f);

// The schema whose instance is being collected, named by error messages
// while a scope lives.
class SchemaScope {
 public:
  explicit SchemaScope(const schema_t* s);
  ~SchemaScope();
  SchemaScope(const SchemaScope&) = delete;
  SchemaScope& operator=(const SchemaScope&) = delete;

 private:
  const schema_t* outer_;
};
const schema_t* schemaInScope();
void unexpectedFormula(const char* where, int type);
[[noreturn]] void assignmentUnsupported();
