#include "pddl/queries.h"

#include <iostream>

#include "base/errors.h"
#include "base/input_messages.h"
#include "pddl/run_state.h"

namespace {

// What the queries keep between calls, for one run: the schema being
// instantiated, and a scratch list kept for its room.
struct QueriesState {
  // Schema whose instance is being collected, for error messages.
  const schema_t* currentSchema = nullptr;
  std::vector<formula_t*> equals;
};
QueriesState state;

// Value of an equality argument: its object number, or the value bound to
// its parameter; 0 or less when unbound.
int argValue(const idList_t* a, const int* parameters) {
  if (!a->name.empty() && a->name[0] == '?') {
    if (!parameters || a->id < 1 || a->id >= BINDING_SLOTS) return 0;
    return parameters[a->id];
  }
  return a->id;
}

}  // namespace

SchemaScope::SchemaScope(const schema_t* s) : outer_(state.currentSchema) { state.currentSchema = s; }

SchemaScope::~SchemaScope() { state.currentSchema = outer_; }

const schema_t* schemaInScope() { return state.currentSchema; }

void unexpectedFormula(const char* where, int type) {
  std::cout << where << ": unexpected formula type " << type << '\n';
}

[[noreturn]] void assignmentUnsupported() {
  input_messages() << "ERROR: assignment effects (:set) are not supported";
  if (state.currentSchema) input_messages() << " (schema " << state.currentSchema->name << ")";
  input_messages() << '\n';
  end_run(ExitStatus::usage);
}

std::string atomText(const formula_t* f) {
  std::string s = "(" + f->atomic.name;
  for (const idList_t* a = f->atomic.args; a; a = a->next) s += " " + a->name;
  return s + ")";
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

namespace {
bool equalitySide(const idList_t* a, int& code) {
  const bool variable = !a->name.empty() && a->name[0] == '?';
  if (a->id < 1 || (variable && a->id >= BINDING_SLOTS)) return false;
  code = variable ? -a->id : a->id;
  return true;
}
}  // namespace

bool equalitySides(const formula_t* e, int& lhs, int& rhs) {
  const idList_t* l = e->atomic.args;
  const idList_t* r = l ? l->next : nullptr;
  return r && !r->next && equalitySide(l, lhs) && equalitySide(r, rhs);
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
      unexpectedFormula("parser(collectFormulaEquals)", f->type);
  }
}

// False when a bound equality of the conjunction `prec` fails.
bool equalitiesHold(formula_t* prec, const int* parameters) {
  std::vector<formula_t*>& equals = state.equals;
  equals.clear();
  collectFormulaEquals(prec, equals);
  for (const formula_t* e : equals)
    if (equalityValue(e, parameters) == 0) return false;
  return true;
}

void reset_queries_state() { state = QueriesState{}; }
