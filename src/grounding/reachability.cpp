// The reachable atoms of a run and the operators that reach them: the
// entry points of grounding's fixpoint, the atom tables it fills (sets for
// the later stages, bit masks for the tests of every binding), and the
// rounds that ground again while negated preconditions meet changed atoms
// (option -npre). A round costs one fixpoint; the sets are entered in bulk
// once a fixpoint is reached.
#include "grounding/reachability.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <unordered_map>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "grounding/atom_bits.h"
#include "grounding/atom_table.h"
#include "grounding/formula_atoms.h"
#include "grounding/operator_index.h"
#include "grounding/partial_scan.h"
#include "grounding/reachability_detail.h"
#include "grounding/run_state.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

ReachabilityTables reachability_tables;

namespace reach {

fixpoint_tables_t tables;

}  // namespace reach

namespace {

using reach::isReachable;

auto& schemaScans = reach::tables.schemaScans;
auto& neg_pruned_atoms = reach::tables.neg_pruned_atoms;
auto& reachableMask = reach::tables.reachableMask;
auto& modifiedMask = reach::tables.modifiedMask;
auto& keptNegatedMask = reach::tables.keptNegatedMask;
auto& newReachable = reach::tables.newReachable;

bool inMask(const AtomBits& mask, int a) { return mask.test(a); }

void setMask(AtomBits& mask, int a) { mask.set(a); }

// The atoms are not in `set` yet (their masks were clear). `mask`, when
// given, holds them and the members of `set`.
void enterSorted(std::vector<int>& atoms, std::set<int>& set, const AtomBits* mask) {
  if (atoms.empty()) return;
  if (mask && set.empty() && mask->words().size() < atoms.size()) {
    // The mask holds just these atoms: reading it in order beats sorting.
    forEachBit(mask->words(), [&](int a) { set.insert(set.end(), a); });
    atoms.clear();
    return;
  }
  std::sort(atoms.begin(), atoms.end());
  auto hint = set.end();
  for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) hint = set.insert(hint, *it);
  atoms.clear();
}

// Rebuilds the mirrors from the tables, which may have been filled before.
void syncMirrors() {
  newReachable.clear();
  reachableMask.reset();
  for (int a : reachable_atoms) setMask(reachableMask, a);
  rebuildOperatorIndex(grounded_schema.size());
}

// The tables a fixpoint starts from, for grounding again.
struct grounding_start_t {
  std::set<int> reachable, negative, negPruned;
  grounded_list_t operators;
};

grounding_start_t saveStart() {
  return {reachable_atoms, negative_precs, neg_pruned_atoms, grounded_schema};
}

void restoreStart(const grounding_start_t& start) {
  reachable_atoms = start.reachable;
  modifiedMask.clear();
  negative_precs = start.negative;
  neg_pruned_atoms = start.negPruned;
  grounded_schema = start.operators;
  syncMirrors();
}

// Changed atoms met negated in a precondition that are not kept yet.
std::set<int> changedNegated() {
  std::set<int> changed;
  for (const std::set<int>* met : {&negative_precs, &neg_pruned_atoms})
    for (int a : *met)
      if (inMask(modifiedMask, a) && !inMask(keptNegatedMask, a)) changed.insert(a);
  return changed;
}

}  // namespace

namespace reach {

void flushAtomSets(bool synced) {
  enterSorted(newReachable, reachable_atoms, synced ? &reachableMask : nullptr);
}

size_t reachableCount() { return reachable_atoms.size() + newReachable.size(); }

}  // namespace reach

void initialize() {
  Phase phase("initialize()");
  clearAtomHashBuckets();
  if (_low_numberSchema > reach::MAX_SCHEMAS) KOVRIN_FATAL(20);
  reach::checkSchemas();
  generateAtoms();
  generateVarsAndValues();
  computeReachableAtoms();
  std::cout << "GENERAL: number of atoms = " << numberAtoms << '\n';
  std::cout << "GENERAL: number of reachable atoms = " << numberReachableAtoms << '\n';
  std::cout << "GENERAL: number of grounded operators = " << grounded_schema.size() << '\n';
}

void computeReachableAtoms() {
  Phase phase("computeReachableAtoms()");
  syncMirrors();
  // No atom is changed before the first operator is grounded.
  modifiedMask.clear();
  keptNegatedMask.clear();
  grounding_start_t start;
  if (options.input.negative_preconditions) start = saveStart();

  schemaScans.assign(static_cast<size_t>(_low_numberSchema), schema_scan_t{});
  for (int i = 0; i < _low_numberSchema; ++i)
    if (_low_schemaTable[i] && static_cast<size_t>(i) < _low_vars.size())
      schemaScans[i] = compileSchemaScan(_low_schemaTable[i], _low_vars[i].data());
  // The effect atoms of a partial binding are looked up for their numbering
  // only; those numbered by a block whatever the binding need no lookup.
  for (int i = 0; i < _low_numberSchema; ++i) {
    std::unordered_map<uint64_t, bool> covered;
    for (std::vector<atom_template_t>& level : schemaScans[static_cast<size_t>(i)].effectAt)
      for (atom_template_t& t : level) t.entered = reach::alwaysNumbered(i, t, &covered);
  }

  // Keeping a negated precondition grounds more operators, which may change
  // more atoms; repeat until every changed atom met negated is kept.
  for (;;) {
    reach::runFixpoint();
    std::set<int> changed = changedNegated();
    if (changed.empty()) break;
    if (!options.input.negative_preconditions) {
      std::cerr << "FATAL ERROR: Non-static negative preconditions not supported" << std::endl;
      std::cerr << negative_preconditions_hint << std::endl;
      end_run(ExitStatus::usage);
    }
    std::cout << "Negative preconditions on changed atoms: " << changed.size() << ", grounding again\n";
    if (options.trace.verbose > 4) {
      for (int a : changed) {
        const iatom_t* e = atomByNumber(a);
        std::cout << (e ? e->name : std::to_string(a)) << ' ';
      }
      std::cout << '\n';
    }
    for (int a : changed) setMask(keptNegatedMask, a);
    restoreStart(start);
  }

  // The fixpoint left the reachable mask equal to its set; reading the
  // masks in order is cheaper than walking a tree.
  static_atoms.clear();
  {
    std::vector<uint64_t> unchanged = reachableMask.words();
    const std::vector<uint64_t>& changed = modifiedMask.words();
    for (size_t w = 0; w < std::min(unchanged.size(), changed.size()); ++w) unchanged[w] &= ~changed[w];
    forEachBit(unchanged, [](int a) { static_atoms.insert(static_atoms.end(), a); });
  }

  std::set<int> plain;
  collectPlainFormulaPosAtoms(initialSituation, plain);
  static_positive_atoms.clear();
  for (int a : plain)
    if (isReachable(a) && !inMask(modifiedMask, a)) static_positive_atoms.insert(static_positive_atoms.end(), a);

  if (options.trace.verbose > 9) {
    std::cout << "Static positive atoms: " << static_positive_atoms.size() << ": ";
    for (int a : static_positive_atoms) std::cout << a << " ";
    std::cout << '\n';
  }

  numberReachableAtoms = static_cast<int>(reachable_atoms.size());
  // Only grounding checks operators for duplicates.
  clearOperatorIndex(true);

  if (options.trace.verbose > 9) {
    std::cout << "reachable-atoms: begin\n";
    for (int a : reachable_atoms) {
      const iatom_t* e = atomByNumber(a);
      std::cout << "atom " << a << " = " << (e ? e->name : std::string()) << '\n';
    }
    std::cout << "reachable-atoms: end\n";
  }
}

void releaseGroundingTables() {
  grounded_schema.clear();
  clearOperatorIndex(true);
  for (std::set<int>* s : {&reachable_atoms, &negative_precs, &static_positive_atoms, &neg_pruned_atoms})
    s->clear();
  newReachable.clear();
  for (AtomBits* m : {&reachableMask, &modifiedMask, &keptNegatedMask}) m->release();
  reach::releaseFixpointTables();
  std::vector<char>().swap(reach::tables.addablePredicates);
  std::vector<schema_scan_t>().swap(schemaScans);
  reach::releaseSchedule();
}

void clean_of_source(std::set<int>& toclean, const std::set<int>& source) {
  for (auto it = toclean.begin(); it != toclean.end();) {
    if (source.count(*it))
      ++it;
    else
      it = toclean.erase(it);
  }
}

void reset_reachability_state() {
  reach::tables = reach::fixpoint_tables_t{};
  reach::resetFixpointState();
  reach::resetScheduleState();
  reach::resetInstantiationState();
  reachability_tables = ReachabilityTables{};
}
