// The atoms the ground observations sense.
#pragma once
#include <set>

#include "model/instance_db.h"

// Atoms that some observation senses; empty for conformant problems.
inline auto& atoms_observable = instance_tables.atoms_observable;

// Fills atoms_observable from the effects of the ground observations.
void prepare_observables_init();
