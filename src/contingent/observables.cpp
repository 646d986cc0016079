/*
 * Adds one observation atom to the end of atoms_p for each observed atom;
 * prepare_observables_final has to run before obs, whose check fails for an atom the map lacks.
 */
#include <cstdlib>

#include "base/errors.h"
#include "base/options.h"
#include "contingent/t0c_cont.h"
#include "knowledge/knowledge_atoms.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "pddl/parse_tree.h"

ContingentState contingent_state;

void reset_contingent_state() { contingent_state = ContingentState{}; }

void prepare_observables_final() {
  for (int x : atoms_observable) {
    KOVRIN_CHECK(x > 0 && static_cast<size_t>(x) < atoms.size());
    atoms_p.push_back("o_" + atoms[static_cast<size_t>(x)]);
    // With 40 names already in atoms_p, the new one gets number 40.
    const int number = static_cast<int>(atoms_p.size()) - 1;
    observable_to_O[x] = number;
    atoms_p_not_todel.insert(number);
  }
  natoms_p += static_cast<unsigned>(atoms_observable.size());
}

int obs(int lit) {
  auto it = observable_to_O.find(std::abs(lit));
  KOVRIN_CHECK(it != observable_to_O.end());
  return it->second;
}
