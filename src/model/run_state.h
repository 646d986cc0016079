// The state of the model's tables across runs in one process.
#pragma once

// Gives every table of the model (instance_tables, atom_index_tables) its
// value at program start; a run calls it first.
void reset_model_state();
