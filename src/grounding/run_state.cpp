/*
 * Resets grounding by running each part's own reset in turn.
 */
#include "grounding/run_state.h"

void reset_grounding_state() {
  reset_reachability_state();
  reset_partial_scan_state();
  reset_formula_atoms_state();
  reset_operator_index_state();
  reset_atom_table_state();
}
