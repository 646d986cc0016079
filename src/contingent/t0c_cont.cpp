#include "contingent/t0c_cont.h"

#include "model/instance_db.h"
#include "model/planner.h"

std::set<int> atoms_observable;

void prepare_observables_init() {
  for (size_t i = 1; i < observations.size(); ++i)
    for (int x : observations[i].eff) atoms_observable.insert(x < 0 ? -x : x);
}

namespace t0c_cont {
void prepare_action(Act&) {
  // Changes actions only on contingent runs; that extension is not built yet.
}
}  // namespace t0c_cont

void prepare_action(Act& a) { t0c_cont::prepare_action(a); }
