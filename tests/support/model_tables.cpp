/*
 * Puts the global atom, action, uncertainty and translation tables into a known state before a
 * hand-built instance and empties them after it.
 */
#include "support/model_tables.h"

#include "base/options.h"
#include "grounding/reachability.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"

namespace {

void empty_translation() {
  atoms_p.clear();
  natoms_p = 0;
  k_base = m_base = k0_base = m0_base = -10000;
  assert_lit_func.clear();
  k_0_done.clear();
}

}  // namespace

void start_instance(const std::vector<std::string>& names) {
  options.trace.verbose = 0;
  resetAtomIndexes();
  atoms = names;
  // Entry 0 is not counted, so natoms is the highest atom number: four names give 3, and the table
  // then grows to 7 entries, leaving 4 to 6 free. `names` needs at least that entry 0.
  natoms = static_cast<unsigned>(names.size()) - 1;
  atoms.resize(natoms + 4);
  r2a.clear();
  static_atoms.clear();
  unknown.clear();
  simple_unknown.clear();
  oneof.clear();
  disj.clear();
  actions.assign(1, Act());
  actions[0].name = "NO ACTION";
  empty_translation();
  options.tags.enabled = false;
  options.contingent.enabled = false;
  options.knowledge.free_closures = false;
}

void end_instance() {
  resetAtomIndexes();
  actions.clear();
  disj.clear();
  oneof.clear();
  unknown.clear();
  static_atoms.clear();
  empty_translation();
  options.knowledge.free_closures = false;
  options.trace.verbose = 0;
}
