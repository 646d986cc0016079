#include <cstdlib>

#include "base/errors.h"
#include "base/options.h"
#include "contingent/t0c_cont.h"
#include "knowledge/knowledge_atoms.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "pddl/parse_tree.h"

std::set<int> atoms_observable;
std::map<int, int> observable_to_O;

void prepare_observables_init() {
  for (size_t i = 1; i < observations.size(); ++i)
    for (int x : observations[i].eff) atoms_observable.insert(std::abs(x));
}

void prepare_observables_final() {
  for (int x : atoms_observable) {
    KOVRIN_CHECK(x > 0 && static_cast<size_t>(x) < atoms.size());
    atoms_p.push_back("o_" + atoms[static_cast<size_t>(x)]);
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

namespace t0c_cont {

void prepare_action(Act& a) {
  if (!(use_contingent || observation_detected) || only_check_new_width) return;
  if (a.prec.empty()) return;

  When unconditional;
  unconditional.eff = std::move(a.eff);
  a.eff.clear();
  if (!unconditional.eff.empty()) a.addWhen(std::move(unconditional));

  // The precondition guards every effect; effects whose condition then
  // contradicts itself can never fire.
  Conds fresh;
  for (When& w : a.conds) {
    w.prec.insert(a.prec.begin(), a.prec.end());
    bool contradictory = false;
    for (int c : w.prec)
      if (c > 0) break;
      else if (w.prec.count(-c)) {
        contradictory = true;
        break;
      }
    if (!contradictory) fresh.addWhen(std::move(w), -1);
  }
  a.conds = std::move(fresh);
}

}  // namespace t0c_cont

void prepare_action(Act& a) { t0c_cont::prepare_action(a); }
