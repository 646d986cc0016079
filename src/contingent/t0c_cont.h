// The contingent extension: observations, flags, assumptions, imply rules.
#pragma once
#include <set>

class Act;

// Atoms that some observation senses; empty for conformant problems.
extern std::set<int> atoms_observable;
// Fills atoms_observable from the effects of the ground observations.
void prepare_observables_init();

namespace t0c_cont {
// Folds precondition and unconditional effects into conditional effects on
// contingent problems; called for every applicable ground action.
void prepare_action(Act& a);
}  // namespace t0c_cont

void prepare_action(Act& a);
