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

constexpr int SCHEMA_TABLE_SIZE = 65536;

// The tables of the parse tree, for one run: emptied by resetParseTree(),
// put back to their start by reset_pddl_state() (pddl/run_state.h).
struct ParseTreeTables {
  std::map<std::string, formula_t*, ci_less> predicates;
  std::map<std::string, formula_t*, ci_less> defined;
  std::map<std::string, idList_t*, ci_less> objects;
  std::map<std::string, idList_t*, ci_less> types;
  int _low_numberPredicates = 0;
  int numberObjects = 0;
  std::vector<schema_t*> _low_schemaTable;  // grows to at most SCHEMA_TABLE_SIZE
  int _low_numberSchema = 0;
  schema_t* schemas = nullptr;  // newest first
  int maxParameters = 0;
  int _low_requirements = 0;
  formula_t* initialSituation = nullptr;
  formula_t* goalSituation = nullptr;
  formula_t* structural = nullptr;
  std::string _low_domainName;
  std::string _low_problemName;
  bool observation_detected = false;
  int lineno = 1;
  std::string _low_yyfile;
};
extern ParseTreeTables parse_tree_tables;
inline auto& predicates = parse_tree_tables.predicates;
inline auto& defined = parse_tree_tables.defined;
inline auto& objects = parse_tree_tables.objects;
inline auto& types = parse_tree_tables.types;
inline auto& _low_numberPredicates = parse_tree_tables._low_numberPredicates;
inline auto& numberObjects = parse_tree_tables.numberObjects;
inline auto& _low_schemaTable = parse_tree_tables._low_schemaTable;
inline auto& _low_numberSchema = parse_tree_tables._low_numberSchema;
inline auto& schemas = parse_tree_tables.schemas;
inline auto& maxParameters = parse_tree_tables.maxParameters;
inline auto& _low_requirements = parse_tree_tables._low_requirements;
inline auto& initialSituation = parse_tree_tables.initialSituation;
inline auto& goalSituation = parse_tree_tables.goalSituation;
inline auto& structural = parse_tree_tables.structural;
inline auto& _low_domainName = parse_tree_tables._low_domainName;
inline auto& _low_problemName = parse_tree_tables._low_problemName;
inline auto& observation_detected = parse_tree_tables.observation_detected;
inline auto& lineno = parse_tree_tables.lineno;
inline auto& _low_yyfile = parse_tree_tables._low_yyfile;

// Empties every table and counter above (for tests and tools that parse more
// than one problem in a process; nodes already handed out stay valid).
void resetParseTree();
