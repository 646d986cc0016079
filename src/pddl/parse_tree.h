// The parse tree of the planning language and the parser's process-wide tables.
#pragma once
#include <map>
#include <string>
#include <strings.h>
#include <vector>

// Formula kind codes.
enum formula_kind : int {
  F_ATOMIC = 1,
  F_AND = 2,
  F_OR = 3,
  F_NOT = 4,
  F_FORALL = 5,
  F_FORALL_EFFECT = 6,
  F_LIST = 7,
  F_EMPTY = 8,
  F_CERTAINTY = 9,
  F_SUM = 10,
  F_MACRO = 11,
  F_SET = 12,
  F_WHEN = 13,
  F_KNOW = 14,
  F_UNKNOWN = 15,
  F_ONEOF = 16,
  // Built by the parser beyond the kinds above; unfolded into a disjunction
  // once every object is known.
  F_EXISTS = 17,
};

struct idList_t {
  int id = 0;
  std::string name;  // variables keep their leading "?"
  idList_t* type = nullptr;
  idList_t* next = nullptr;
};

struct formula_t;

struct atomic_t {
  int id = -1;
  int neg = 0;
  int equal = 0;
  std::string name;
  idList_t* args = nullptr;
};

// The members of the kinds share one record; each kind uses the fields
// its table entry names:
//   atomic                         kind 1
//   formula                        kinds 2,3,4,10,14,15,16; body of 5,6,11,17;
//                                  member of 7; formula of 12; condition of 13
//   vars                           kinds 5,6,11,17
//   next                           kind 7 (rest of the list)
//   literal                        kind 12
//   effect                         kind 13 (list of kind 7 of literals)
struct formula_t {
  int type = 0;
  atomic_t atomic;
  formula_t* formula = nullptr;
  idList_t* vars = nullptr;
  formula_t* next = nullptr;
  formula_t* literal = nullptr;
  formula_t* effect = nullptr;
};

struct schema_t {
  bool is_observation = false;
  int id = 0;
  int cost = 0;
  std::string name;
  idList_t* vars = nullptr;
  formula_t* prec = nullptr;
  formula_t* effect = nullptr;  // list of kind 7, one cell per alternative
  formula_t* obs = nullptr;
  schema_t* next = nullptr;
  // A precondition that is not a conjunction of literals is kept, once its
  // quantifiers are unfolded, as its disjunctive normal form: one
  // conjunction per disjunct (none: it never holds). Each ground instance
  // becomes one ground action per disjunct.
  bool prec_dnf = false;
  std::vector<formula_t*> prec_disjuncts;
};

// Nodes live for the whole run in stable storage.
formula_t* new_formula(int type);

// Applies `visit` to every member of a list of kind 7 cells, without
// recursing along the list; a tail that is not a list cell is visited too.
template <typename Formula, typename Visit>
void forEachMember(Formula* f, Visit&& visit) {
  Formula* cell = f;
  for (; cell && cell->type == F_LIST; cell = cell->next) visit(cell->formula);
  if (cell) visit(cell);
}
idList_t* new_idList();
schema_t* new_schema();

struct ci_less {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

extern std::map<std::string, formula_t*, ci_less> predicates;
extern std::map<std::string, formula_t*, ci_less> defined;
extern std::map<std::string, idList_t*, ci_less> objects;
extern std::map<std::string, idList_t*, ci_less> types;

extern int _low_numberPredicates;
extern int numberObjects;
constexpr int SCHEMA_TABLE_SIZE = 65536;
extern std::vector<schema_t*> _low_schemaTable;  // grows to at most SCHEMA_TABLE_SIZE
extern int _low_numberSchema;
extern schema_t* schemas;  // newest first
extern int maxParameters;
extern int _low_requirements;
extern formula_t* initialSituation;
extern formula_t* goalSituation;
extern formula_t* structural;
extern std::string _low_domainName;
extern std::string _low_problemName;
extern bool observation_detected;
extern int lineno;
extern std::string _low_yyfile;

// Empties every table and counter above (for tests and tools that parse more
// than one problem in a process; nodes already handed out stay valid).
void resetParseTree();
