#include "pddl/parse_tree.h"

#include <deque>

// Nodes are never freed and must keep their addresses: a deque only appends.
static std::deque<formula_t> formula_store;
static std::deque<idList_t> idList_store;
static std::deque<schema_t> schema_store;

formula_t* new_formula(int type) {
  formula_t& f = formula_store.emplace_back();
  f.type = type;
  return &f;
}

idList_t* new_idList() { return &idList_store.emplace_back(); }

schema_t* new_schema() { return &schema_store.emplace_back(); }

std::map<std::string, formula_t*, ci_less> predicates;
std::map<std::string, formula_t*, ci_less> defined;
std::map<std::string, idList_t*, ci_less> objects;
std::map<std::string, idList_t*, ci_less> types;

int _low_numberPredicates = 0;
int numberObjects = 0;
std::vector<schema_t*> _low_schemaTable;
int _low_numberSchema = 0;
schema_t* schemas = nullptr;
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

void resetParseTree() {
  predicates.clear();
  defined.clear();
  objects.clear();
  types.clear();
  _low_numberPredicates = 0;
  numberObjects = 0;
  _low_schemaTable.clear();
  _low_numberSchema = 0;
  schemas = nullptr;
  maxParameters = 0;
  _low_requirements = 0;
  initialSituation = nullptr;
  goalSituation = nullptr;
  structural = nullptr;
  _low_domainName.clear();
  _low_problemName.clear();
  observation_detected = false;
  lineno = 1;
  _low_yyfile.clear();
}
