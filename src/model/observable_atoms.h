// The atoms the ground observations sense.
#pragma once
#include <set>

// Atoms that some observation senses; empty for conformant problems.
extern std::set<int> atoms_observable;

// Fills atoms_observable from the effects of the ground observations.
void prepare_observables_init();
