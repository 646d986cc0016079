#include "contingent/t0c_cont.h"

#include "model/planner.h"

std::set<int> atoms_observable;

namespace t0c_cont {
void prepare_action(Act&) {
  // Changes actions only on contingent runs; that extension is not built yet.
}
}  // namespace t0c_cont

void prepare_action(Act& a) { t0c_cont::prepare_action(a); }
