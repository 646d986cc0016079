#include "pddl/run_state.h"

void reset_pddl_state() {
  reset_scanner_state();
  reset_parser_state();
  reset_input_checks_state();
  reset_normal_form_state();
  reset_queries_state();
  reset_names_state();
  // Last: the tables above may point into the nodes.
  reset_parse_tree_state();
}
