/*
 * Collects the literals the parsed initial situation makes certain, renumbers them through r2a
 * with their signs kept, and adds two fixed literals.
 */
#include "output/initial_state.h"

#include "grounding/formula_atoms.h"
#include "model/atom_index.h"
#include "pddl/parse_tree.h"

namespace initial_state {

std::set<int> certain_initial_literals() {
  std::set<int> raw;
  if (initialSituation) collectPlainFormulaCertainAtoms(initialSituation, raw);
  std::set<int> init;
  for (int l : raw) {
    const size_t a = static_cast<size_t>(l < 0 ? -l : l);
    if (a >= r2a.size() || r2a[a] == 0) continue;  // no instance number: not reachable
    // With r2a[7] == 3, literal -7 becomes -3.
    init.insert(l < 0 ? -r2a[a] : r2a[a]);
  }
  init.insert(dummy_pred_n);
  init.insert(active_pred_n);
  return init;
}

}  // namespace initial_state
