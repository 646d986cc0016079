#include "model/run_state.h"

#include "model/atom_index.h"
#include "model/instance_db.h"

// The interned texts of comments (comment.cpp) stay: comments anywhere in
// the process point into them, and what a comment reads never depends on
// which run interned it.
void reset_model_state() {
  atom_index_tables = AtomIndexTables{};
  instance_tables = InstanceTables{};
}
