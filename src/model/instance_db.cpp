// The instance database: its tables and the pipeline that fills them from
// the grounding (initial_situation.cpp, ground_actions.cpp, goal.cpp; the
// names of ground actions in action_names.cpp). Each pass runs once per
// run; the costs are described in each file.
#include "model/instance_db.h"

#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/phase.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "model/atom_renumbering.h"
#include "model/instance_db_internal.h"

InstanceTables instance_tables;
const std::string dummy_pred = "FOO";

namespace instance_build {

// Atoms looked up for the first time by a query get numbers beyond the
// current end of r2a; they have no instance number.
void cover_atom_numbers() {
  if (numberAtoms >= 0 && r2a.size() < static_cast<size_t>(numberAtoms) + 1) r2a.resize(numberAtoms + 1);
}

// Maps literals into the instance numbering; a literal without an instance
// number has been reported by trans_and_add and ends the run.
void translate(const std::set<int>& src, std::set<int>& dst, bool print) {
  trans_and_add(src, r2a, dst, print);
  if (dst.count(0)) end_run(ExitStatus::usage);
}

}  // namespace instance_build

void initInstanceDB() {
  using namespace instance_build;
  Phase phase("initInstanceDB()");
  {
    // Walked once: the tree's nodes lie scattered.
    const std::vector<int> reachable(reachable_atoms.begin(), reachable_atoms.end());
    build_initial_situation(reachable);
    build_actions(reachable);
  }
  build_goal();
  dir_actions = actions.data();
}
