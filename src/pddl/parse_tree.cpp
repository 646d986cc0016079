#include "pddl/parse_tree.h"

#include <deque>

#include "pddl/run_state.h"

namespace {

// Nodes must keep their addresses: a deque only appends. They are freed
// only when reset_parse_tree_state() ends the run.
struct NodeStores {
  std::deque<formula_t> formula_store;
  std::deque<idList_t> idList_store;
  std::deque<schema_t> schema_store;
};
NodeStores stores;

}  // namespace

ParseTreeTables parse_tree_tables;

formula_t* new_formula(int type) {
  formula_t& f = stores.formula_store.emplace_back();
  f.type = type;
  return &f;
}

idList_t* new_idList() { return &stores.idList_store.emplace_back(); }

schema_t* new_schema() { return &stores.schema_store.emplace_back(); }

void resetParseTree() { parse_tree_tables = ParseTreeTables{}; }

void reset_parse_tree_state() {
  parse_tree_tables = ParseTreeTables{};
  stores = NodeStores{};
}
