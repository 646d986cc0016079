// The state grounding keeps between its calls: the atom table, the
// reachability fixpoint's tables and what it hands up (reachable and static
// atoms, grounded operators), and the scans' scratch. It lives from the
// first call of a run until reset_grounding_state(), which the driver calls
// before each run.
#pragma once

// Puts every grounding table back to its value at program start; pointers
// into the atom table (iatom_t*) taken before are then invalid.
void reset_grounding_state();

// The parts reset_grounding_state() resets, one per file.
void reset_atom_table_state();
void reset_reachability_state();
void reset_partial_scan_state();
void reset_formula_atoms_state();
void reset_operator_index_state();
