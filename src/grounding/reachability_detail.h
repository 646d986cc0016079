// What the files of the reachability fixpoint share, for grounding only:
// the atom tables the fixpoint fills, the cursor of the enumeration (which
// the scheduler of waiting bindings reads to tell whether a binding that
// comes due is still ahead in this pass), and the calls between the files.
// The tests and the updates here are inline: they run for every binding
// tried.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "grounding/atom_bits.h"
#include "grounding/partial_scan.h"

struct schema_t;
struct formula_t;

namespace reach {

constexpr int PARAM_SLOTS = 20;
constexpr int MAX_SCHEMA_PARAMETERS = PARAM_SLOTS - 2;
constexpr int MAX_SCHEMAS = 65535;

// Where the enumeration stands: the binding under test, as parameters
// (slot 0 the schema + 1) and as the candidate index of each level up to
// `level`. Only the enumeration moves it; the scheduler reads it.
struct enumeration_cursor_t {
  int schema = -1;
  int level = -1;
  int path[PARAM_SLOTS] = {};
  int parameters[PARAM_SLOTS] = {};

  void moveTo(int s, int l) {
    schema = s;
    level = l;
  }};
extern enumeration_cursor_t cursor;

// The atom tables of one fixpoint, beside the sets of ReachabilityTables.
struct fixpoint_tables_t {
  // Per schema, its atoms compiled for testing partial bindings.
  std::vector<schema_scan_t> schemaScans;
  // Atoms that made an instance inapplicable because they were reachable
  // while a precondition asked for their negation.
  std::set<int> neg_pruned_atoms;
  // A mirror of reachable_atoms, for the membership tests of every binding
  // tried; and the atoms added or deleted by some grounded operator: only
  // grounding reads those, so they are never entered into a set.
  AtomBits reachableMask, modifiedMask;
  // Changed atoms whose negation a precondition may ask for (option -npre):
  // such a precondition is satisfiable for the fixpoint, so it never prunes.
  AtomBits keptNegatedMask;
  // Atoms new to reachable_atoms, entered in bulk by flushAtomSets: one tree
  // insertion per atom as it is found costs more than the rest of grounding
  // on large instances.
  std::vector<int> newReachable;
  std::vector<char> addablePredicates;  // predicates some effect or condition names
};
extern fixpoint_tables_t tables;

inline bool isReachable(int a) { return tables.reachableMask.test(a); }
inline bool blocksNegated(int a) { return isReachable(a) && !tables.keptNegatedMask.test(a); }
inline void addModified(int a) { tables.modifiedMask.set(a); }

template <typename Atoms>
bool allReachable(const Atoms& s) {
  for (int a : s)
    if (!isReachable(a)) return false;
  return true;
}

// Scheduler of waiting bindings (binding_schedule.cpp). A binding is
// named by the cursor when it is kept, and by `id` after: its pending
// record, or -1 when it has none yet.
// Empties the schedule for a fixpoint over `schemas` schemas.
void startSchedule(size_t schemas);
// Per schema enumerated incrementally, how its paths fit in one number.
void buildOrders(const std::vector<char>& incremental);
// The binding under test waits for `atom` to become reachable.
void waitForAtom(int id, int atom);
// The binding under test is tried again in the next pass.
void retryNextPass(int id);
// Moves the bindings kept for the next pass to their schemas.
void startPass();
// The turn of `schema` in this pass: nextDue() hands its due bindings in
// enumeration order, the path in cursor.path up to `*level`; false when
// none is left.
void beginTurn(int schema);
bool nextDue(int schema, int* id, int* level);
// Wakes the bindings waiting for `a`, which has just become reachable.
void wake(int a);
// Frees the schedule once the fixpoint is reached, and the rest with the
// grounding tables.
void endSchedule();
void releaseSchedule();

inline void addReachable(int a) {
  if (tables.reachableMask.test(a)) return;
  tables.newReachable.push_back(a);
  tables.reachableMask.set(a);
  wake(a);
}

// Enters the atoms found since into reachable_atoms. `synced`: the mirrors
// were built from the sets, which have not changed since but through this
// code (reachability.cpp).
void flushAtomSets(bool synced = false);
// The reachable atoms, those not yet entered included.
size_t reachableCount();

// Operator instantiation (instantiate.cpp). groundBinding: as
// insertGroundedOperator; false when the binding is not applicable.
// `precChecked`: every level of the binding passed scanLevel, and the
// schema has no negated preconditions.
bool groundBinding(int* params, int schema, bool precChecked = false);
// Every binding of `schema` by the general walk, in the order of _low_vars.
void fullEnumeration(int schema);

// The shape of schemas (schema_shape.cpp).
int countParameters(const schema_t* s);
void checkSchemas();
const std::vector<int>& candidatesOf(int schema, int level);
void collectPredicates(const formula_t* f, std::vector<char>& out);
bool enumeratesIncrementally(int schema);
bool groundsOnce(int schema);
bool alwaysNumbered(int schema, const atom_template_t& t, std::unordered_map<uint64_t, bool>* covered = nullptr);

// The fixpoint's passes (reachability_fixpoint.cpp).
void runFixpoint();
void releaseFixpointTables();

// Each file's part of reset_reachability_state().
void resetFixpointState();
void resetScheduleState();
void resetInstantiationState();

}  // namespace reach
