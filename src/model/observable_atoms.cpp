/*
 * Gathers the effect literals of observations as unsigned atoms, passing over entry 0.
 */
#include "model/observable_atoms.h"

#include <cstdlib>

#include "model/instance_db.h"

void prepare_observables_init() {
  for (size_t i = 1; i < observations.size(); ++i)
    for (int x : observations[i].eff) atoms_observable.insert(std::abs(x));
}
