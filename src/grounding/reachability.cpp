#include "grounding/reachability.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <unordered_map>

#include "base/errors.h"
#include "base/input_messages.h"
#include "base/options.h"
#include "base/phase.h"
#include "grounding/atom_bits.h"
#include "grounding/atom_table.h"
#include "grounding/formula_atoms.h"
#include "grounding/operator_index.h"
#include "grounding/partial_scan.h"
#include "grounding/run_state.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

ReachabilityTables reachability_tables;

namespace {

constexpr int PARAM_SLOTS = 20;
constexpr int MAX_SCHEMA_PARAMETERS = PARAM_SLOTS - 2;
constexpr int MAX_SCHEMAS = 65535;



// A pass of the fixpoint tries every binding again, in the same order, but
// only a binding pruned on an atom that has become reachable since can turn
// out differently: bindings kept stay kept (reachability only grows, and
// these schemas have no negated preconditions), pruned ones stay pruned
// until their atom is reachable, and a binding found again only adds what
// it added before. So a pass tries only those bindings, in the order the
// whole enumeration would reach them: a binding whose atom becomes
// reachable before the enumeration would reach it in this pass is tried in
// this pass, otherwise in the next. Atoms are looked up first by the same
// tests in the same order, so their numbers do not change either.
//
// A binding of a schema whose orders fit (see orderOf) is known by its
// order alone; the others keep a record of their path.
struct pending_t {
  int schema;
  int level;       // position in the binding order of the last bound parameter
  uint32_t path;   // offset in pendingPaths: the candidate index at each level
};

// A binding waiting or due, with what orders it, so that ordering it reads
// no record.
struct due_t {
  uint64_t order;  // orderOf its path; 0 when the schema's paths do not fit
  int schema;
  int id;          // its record in pendings; -1 when its order tells its path
};

struct order_field_t {
  int shift;
  uint64_t mask;
};

// Below every binding of the earlier levels, the enumeration tests every
// candidate of a level, and most of them may fail for good (a static atom
// that does not hold). When a level looks up only pre-numbered atoms
// (skipping its tests enters and numbers nothing) and its tests read only
// some of the earlier parameters, the candidates that may pass are listed
// once per value of those parameters and only they are tried.
struct level_filter_t {
  bool on = false;
  int keyParameters[2] = {0, 0};
  int keys = 0;
  size_t built = 0, tried = 0, kept = 0;
  std::unordered_map<uint64_t, std::vector<int>> lists;  // candidate positions
};

// Everything reachability holds, for one run; reset_reachability_state()
// puts a fresh one in place.
struct ReachabilityState {
  // The binding being built by the full enumeration, and its depth.
  int parameters[PARAM_SLOTS] = {};
  int depth = 0;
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
  std::vector<pending_t> pendings;
  std::vector<int> pendingPaths;
  // By atom number: position + 1 in waitLists of the bindings waiting for it,
  // 0 for none. A list is contiguous, so waking many bindings reads no
  // scattered records.
  std::vector<int> waiting;
  std::vector<std::vector<due_t>> waitLists;
  std::vector<int> freeWaitLists;  // emptied, kept with their room
  size_t waitedAtoms = 0;          // atoms with a binding waiting
  // Bindings due in this pass of schemas after the one under test, by
  // schema, in no order: each is sorted once when its schema's turn comes.
  std::vector<std::vector<due_t>> dueAhead;
  // Bindings due in this pass of the schema under test after the cursor,
  // and the sorted ones of its turn, with the next to try.
  std::vector<due_t> dueNow;  // heap
  std::vector<due_t> dueSorted;
  size_t dueSortedNext = 0;
  std::vector<due_t> dueNext;  // bindings to try in the next pass
  // Per schema, per level: the bits of the level's digit in a path's order
  // (see orderOf); empty when a path may not fit in 64 bits.
  std::vector<std::vector<order_field_t>> orderFields;
  std::vector<char> incremental;  // per schema: enumerated this way
  // Per schema without parameters whose scan is usable and has no negated
  // preconditions: 1 until its one binding is grounded, then 2. Grounding it
  // again would only look up the same numbered atoms and add nothing.
  std::vector<char> parameterless;
  std::vector<char> addablePredicates;  // predicates some effect or condition names
  std::vector<std::vector<level_filter_t>> levelFilters;  // by schema, then level
  // Where the enumeration stands: the binding under test.
  int cursorSchema = -1;
  int cursorLevel = -1;
  int cursorPath[PARAM_SLOTS] = {};
  // Scratch lists of the binding tests, kept for their room.
  std::vector<int> listPos, listNeg, tryNeg, groundPos, groundNeg, groundEffects, groundConds;
};
ReachabilityState state;
auto& parameters = state.parameters;
auto& depth = state.depth;
auto& schemaScans = state.schemaScans;
auto& neg_pruned_atoms = state.neg_pruned_atoms;
auto& reachableMask = state.reachableMask;
auto& modifiedMask = state.modifiedMask;
auto& keptNegatedMask = state.keptNegatedMask;
auto& newReachable = state.newReachable;
auto& pendings = state.pendings;
auto& pendingPaths = state.pendingPaths;
auto& waiting = state.waiting;
auto& waitLists = state.waitLists;
auto& freeWaitLists = state.freeWaitLists;
auto& waitedAtoms = state.waitedAtoms;
auto& dueAhead = state.dueAhead;
auto& dueNow = state.dueNow;
auto& dueSorted = state.dueSorted;
auto& dueSortedNext = state.dueSortedNext;
auto& dueNext = state.dueNext;
auto& orderFields = state.orderFields;
auto& incremental = state.incremental;
auto& parameterless = state.parameterless;
auto& addablePredicates = state.addablePredicates;
auto& levelFilters = state.levelFilters;
auto& cursorSchema = state.cursorSchema;
auto& cursorLevel = state.cursorLevel;
auto& cursorPath = state.cursorPath;






bool inMask(const AtomBits& mask, int a) { return mask.test(a); }

bool isReachable(int a) { return inMask(reachableMask, a); }

bool blocksNegated(int a) { return isReachable(a) && !inMask(keptNegatedMask, a); }

void setMask(AtomBits& mask, int a) { mask.set(a); }

void wake(int a);

void addReachable(int a) {
  if (inMask(reachableMask, a)) return;
  newReachable.push_back(a);
  setMask(reachableMask, a);
  wake(a);
}

void addModified(int a) {
  setMask(modifiedMask, a);
}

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

// `synced`: the mirrors were built from the sets, which have not changed
// since but through this file.
void flushAtomSets(bool synced = false) {
  enterSorted(newReachable, reachable_atoms, synced ? &reachableMask : nullptr);
}

size_t reachableCount() { return reachable_atoms.size() + newReachable.size(); }


// Rebuilds the mirrors from the tables, which may have been filled before.
void syncMirrors() {
  newReachable.clear();
  reachableMask.reset();
  for (int a : reachable_atoms) setMask(reachableMask, a);
  rebuildOperatorIndex(grounded_schema.size());
}

template <typename Atoms>
bool allReachable(const Atoms& s) {
  for (int a : s)
    if (!isReachable(a)) return false;
  return true;
}

int countParameters(const schema_t* s) {
  int n = 0;
  for (const idList_t* v = s->vars; v; v = v->next) ++n;
  return n;
}

bool hasAssignment(const formula_t* f) {
  // Effect alternatives are flat lists; conjunctions may still hold lists.
  std::vector<const formula_t*> todo{f};
  while (!todo.empty()) {
    const formula_t* g = todo.back();
    todo.pop_back();
    for (; g; g = g->type == F_LIST ? g->next : nullptr) {
      const formula_t* m = g->type == F_LIST ? g->formula : g;
      if (!m) continue;
      if (m->type == F_SET) return true;
      if (m->type == F_LIST || m->type == F_AND) todo.push_back(m->type == F_AND ? m->formula : m);
    }
  }
  return false;
}

void checkSchemas() {
  for (int i = 0; i < _low_numberSchema; ++i) {
    const schema_t* s = _low_schemaTable[i];
    if (!s) continue;
    if (countParameters(s) > MAX_SCHEMA_PARAMETERS) {
      input_messages() << "ERROR: schema " << s->name << " has more than " << MAX_SCHEMA_PARAMETERS << " parameters\n";
      end_run(ExitStatus::usage);
    }
    if (hasAssignment(s->effect)) {
      input_messages() << "ERROR: assignment effects (:set) are not supported (schema " << s->name << ")\n";
      end_run(ExitStatus::usage);
    }
  }
}

}  // namespace

void initialize() {
  Phase phase("initialize()");
  clearAtomHashBuckets();
  if (_low_numberSchema > MAX_SCHEMAS) KOVRIN_FATAL(20);
  checkSchemas();
  generateAtoms();
  generateVarsAndValues();
  computeReachableAtoms();
  std::cout << "GENERAL: number of atoms = " << numberAtoms << '\n';
  std::cout << "GENERAL: number of reachable atoms = " << numberReachableAtoms << '\n';
  std::cout << "GENERAL: number of grounded operators = " << grounded_schema.size() << '\n';
}

namespace {



// Whether pending `p` comes after the binding under test in enumeration
// order (a binding comes before the bindings that extend it).
bool afterCursor(const pending_t& p) {
  const int* path = &pendingPaths[p.path];
  int n = std::min(p.level, cursorLevel) + 1;
  for (int i = 0; i < n; ++i)
    if (path[i] != cursorPath[i]) return path[i] > cursorPath[i];
  return p.level > cursorLevel;
}

// The enumeration order of the paths of a schema as one number: the
// candidate index + 1 of each level in a bit field of its own, the first
// level highest, 0 for the levels below the binding, so a binding comes
// before its extensions. Equal orders of different bindings only when they
// do not fit. Whole bit fields let the path be read back without dividing.
uint64_t orderOf(int schema, const int* path, int level) {
  const std::vector<order_field_t>& f = orderFields[static_cast<size_t>(schema)];
  if (f.empty()) return 0;
  uint64_t order = 0;
  for (int l = 0; l <= level; ++l) order |= static_cast<uint64_t>(path[l] + 1) << f[static_cast<size_t>(l)].shift;
  return order;
}

// Heap order: the binding the enumeration reaches first on top.
bool reachedLater(int x, int y) {
  const pending_t& a = pendings[static_cast<size_t>(x)];
  const pending_t& b = pendings[static_cast<size_t>(y)];
  if (a.schema != b.schema) return a.schema > b.schema;
  const int* pa = &pendingPaths[a.path];
  const int* pb = &pendingPaths[b.path];
  int n = std::min(a.level, b.level) + 1;
  for (int i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] > pb[i];
  return a.level > b.level;
}

bool dueLater(const due_t& a, const due_t& b) {
  if (a.schema != b.schema) return a.schema > b.schema;
  if (a.order != b.order) return a.order > b.order;
  // Equal orders that fit are one binding (sorting compares an element
  // with itself).
  return a.id >= 0 && b.id >= 0 && reachedLater(a.id, b.id);
}

bool dueEarlier(const due_t& a, const due_t& b) { return dueLater(b, a); }

// Sorts bindings of one schema whose orders fit, by order: a radix sort
// on the order's bits beats comparisons on the large lists of some passes.
void sortByOrder(std::vector<due_t>& due, std::vector<due_t>& spare) {
  if (due.size() < 256) {
    std::sort(due.begin(), due.end(), [](const due_t& a, const due_t& b) { return a.order < b.order; });
    return;
  }
  constexpr int DIGIT_BITS = 11;
  constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
  uint64_t bits = 0;
  for (const due_t& d : due) bits |= d.order;
  std::vector<uint32_t> count(DIGITS);
  spare.resize(due.size());
  for (int shift = 0; shift < 64 && (bits >> shift) != 0; shift += DIGIT_BITS) {
    std::fill(count.begin(), count.end(), 0);
    for (const due_t& d : due) ++count[(d.order >> shift) & (DIGITS - 1)];
    uint32_t sum = 0;
    for (uint32_t& c : count) {
      const uint32_t n = c;
      c = sum;
      sum += n;
    }
    for (const due_t& d : due) spare[count[(d.order >> shift) & (DIGITS - 1)]++] = d;
    due.swap(spare);
  }
}

void wake(int a) {
  if (waitedAtoms == 0 || a < 0 || static_cast<size_t>(a) >= waiting.size() || waiting[static_cast<size_t>(a)] == 0)
    return;
  const int list = waiting[static_cast<size_t>(a)] - 1;
  bool cursorKnown = false;
  uint64_t cursorOrder = 0;
  for (const due_t& due : waitLists[static_cast<size_t>(list)]) {
    if (due.schema > cursorSchema) {
      dueAhead[static_cast<size_t>(due.schema)].push_back(due);
      continue;
    }
    bool after = false;
    if (due.schema == cursorSchema) {
      if (due.id >= 0) {
        after = afterCursor(pendings[static_cast<size_t>(due.id)]);
      } else {
        if (!cursorKnown) cursorOrder = orderOf(cursorSchema, cursorPath, cursorLevel);
        cursorKnown = true;
        // Orders that fit are distinct and follow the enumeration.
        after = due.order > cursorOrder;
      }
    }
    if (after) {
      dueNow.push_back(due);
      std::push_heap(dueNow.begin(), dueNow.end(), dueLater);
    } else {
      dueNext.push_back(due);
    }
  }
  waitLists[static_cast<size_t>(list)].clear();
  freeWaitLists.push_back(list);
  waiting[static_cast<size_t>(a)] = 0;
  --waitedAtoms;
}

// The binding under test as a pending one; `id` is its record, if it has
// one already.
due_t keepPending(int id) {
  if (id >= 0) return {0, cursorSchema, id};
  if (!orderFields[static_cast<size_t>(cursorSchema)].empty())
    return {orderOf(cursorSchema, cursorPath, cursorLevel), cursorSchema, -1};
  pending_t p{cursorSchema, cursorLevel, static_cast<uint32_t>(pendingPaths.size())};
  pendingPaths.insert(pendingPaths.end(), cursorPath, cursorPath + cursorLevel + 1);
  pendings.push_back(p);
  return {0, cursorSchema, static_cast<int>(pendings.size()) - 1};
}

void waitFor(const due_t& due, int atom) {
  if (static_cast<size_t>(atom) >= waiting.size())
    waiting.resize(std::max<size_t>(static_cast<size_t>(atom) + 1, 2 * waiting.size()), 0);
  int& slot = waiting[static_cast<size_t>(atom)];
  if (slot == 0) {
    ++waitedAtoms;
    if (!freeWaitLists.empty()) {
      slot = freeWaitLists.back() + 1;
      freeWaitLists.pop_back();
    } else {
      waitLists.emplace_back();
      slot = static_cast<int>(waitLists.size());
    }
  }
  waitLists[static_cast<size_t>(slot) - 1].push_back(due);
}

bool groundBinding(int* params, int schema, bool precChecked = false);
void enumerateFrom(int schema, int level);

// Tests the binding under test at `level` and goes on from it as the whole
// enumeration would; `id` is its pending record, if it has one.
void tryBinding(int schema, int level, int id) {
  const schema_scan_t& scan = schemaScans[static_cast<size_t>(schema)];
  std::vector<int>& neg = state.tryNeg;
  int pruned = 0, atom = -1;
  if (!scanLevel(scan, level, parameters, isReachable, blocksNegated, neg, &pruned, &atom, &addablePredicates)) {
    if (pruned) neg_pruned_atoms.insert(pruned);
    if (atom > 0) waitFor(keepPending(id), atom);
    return;
  }
  negative_precs.insert(neg.begin(), neg.end());
  int k = _low_vars[static_cast<size_t>(schema)][static_cast<size_t>(level) + 1];
  if (k != 0) {
    enumerateFrom(schema, level + 1);
    return;
  }
  parameters[level + 2] = -1;
  // Not grounded now: the whole enumeration would try it in every pass.
  if (!groundBinding(parameters, schema, true)) dueNext.push_back(keepPending(id));
}

const std::vector<int>& candidatesOf(int schema, int level) {
  return _low_values[static_cast<size_t>(schema) + static_cast<size_t>(level) * static_cast<size_t>(_low_numberSchema)];
}

// The candidates of `level` that may pass below the bindings in place, or
// null when every candidate is to be tried.
const std::vector<int>* filteredCandidates(int schema, int level) {
  level_filter_t& f = levelFilters[static_cast<size_t>(schema)][static_cast<size_t>(level)];
  if (!f.on) return nullptr;
  uint64_t key = 0;
  for (int i = 0; i < f.keys; ++i) key = key << 32 | static_cast<uint32_t>(parameters[f.keyParameters[i]]);
  auto it = f.lists.find(key);
  if (it != f.lists.end()) return &it->second;
  const std::vector<int>& candidates = candidatesOf(schema, level);
  const schema_scan_t& scan = schemaScans[static_cast<size_t>(schema)];
  std::vector<int> list;
  int k = level + 1;
  int saved = parameters[k];
  for (size_t c = 0; c < candidates.size() && candidates[c] != 0; ++c) {
    parameters[k] = candidates[c];
    if (levelMayPass(scan, level, parameters, isReachable, addablePredicates)) list.push_back(static_cast<int>(c));
  }
  parameters[k] = saved;
  ++f.built;
  f.tried += candidates.size();
  f.kept += list.size();
  // Lists that keep most candidates save little and may take much memory.
  if (f.built >= 8 && 2 * f.kept > f.tried) {
    f.on = false;
    std::unordered_map<uint64_t, std::vector<int>>().swap(f.lists);
    return nullptr;
  }
  return &f.lists.emplace(key, std::move(list)).first->second;
}

void tryCandidate(int schema, int level, size_t c, bool distinct) {
  int b = candidatesOf(schema, level)[c];
  if (distinct && std::find(parameters + 1, parameters + PARAM_SLOTS, b) != parameters + PARAM_SLOTS) return;
  parameters[level + 1] = b;
  cursorSchema = schema;
  cursorLevel = level;
  cursorPath[level] = static_cast<int>(c);
  tryBinding(schema, level, -1);
}

// Every binding of the parameter at `level`, below the bindings in place.
void enumerateFrom(int schema, int level) {
  bool distinct = !(_low_requirements & 1);
  if (const std::vector<int>* only = filteredCandidates(schema, level)) {
    for (int c : *only) tryCandidate(schema, level, static_cast<size_t>(c), distinct);
  } else {
    const std::vector<int>& candidates = candidatesOf(schema, level);
    for (size_t c = 0; c < candidates.size() && candidates[c] != 0; ++c) tryCandidate(schema, level, c, distinct);
  }
  parameters[level + 1] = 0;
}

// Tries the pending bindings of `schema` due in this pass, in order.
void retryDue(int schema) {
  // Those due before its turn, sorted at once; those that come due during
  // it are after the cursor, and a heap merges them in.
  dueSorted.swap(dueAhead[static_cast<size_t>(schema)]);
  dueAhead[static_cast<size_t>(schema)].clear();
  if (!orderFields[static_cast<size_t>(schema)].empty())
    sortByOrder(dueSorted, dueAhead[static_cast<size_t>(schema)]);
  else
    std::sort(dueSorted.begin(), dueSorted.end(), dueEarlier);
  dueAhead[static_cast<size_t>(schema)].clear();
  dueSortedNext = 0;
  for (;;) {
    due_t due;
    const bool fromHeap = !dueNow.empty() && (dueSortedNext == dueSorted.size() ||
                                              dueLater(dueSorted[dueSortedNext], dueNow.front()));
    if (fromHeap) {
      std::pop_heap(dueNow.begin(), dueNow.end(), dueLater);
      due = dueNow.back();
      dueNow.pop_back();
    } else if (dueSortedNext < dueSorted.size()) {
      due = dueSorted[dueSortedNext++];
    } else {
      break;
    }
    const int id = due.id;
    const std::vector<order_field_t>& fields = orderFields[static_cast<size_t>(schema)];
    int level = -1;
    if (!fields.empty()) {
      // The path from its order: the record is likely out of cache.
      for (size_t l = 0; l < fields.size(); ++l) {
        uint64_t digit = due.order >> fields[l].shift & fields[l].mask;
        if (digit == 0) break;
        cursorPath[l] = static_cast<int>(digit - 1);
        level = static_cast<int>(l);
      }
    } else {
      const pending_t& p = pendings[static_cast<size_t>(id)];
      level = p.level;
      std::copy(pendingPaths.begin() + p.path, pendingPaths.begin() + p.path + static_cast<uint32_t>(level) + 1,
                cursorPath);
    }
    std::fill(std::begin(parameters), std::end(parameters), 0);
    parameters[0] = schema + 1;
    for (int l = 0; l <= level; ++l) {
      int c = cursorPath[l];
      parameters[l + 1] =
          _low_values[static_cast<size_t>(schema) + static_cast<size_t>(l) * static_cast<size_t>(_low_numberSchema)]
                     [static_cast<size_t>(c)];
    }
    cursorSchema = schema;
    cursorLevel = level;
    tryBinding(schema, level, id);
  }
}

void startPass() {
  for (const due_t& due : dueNext) dueAhead[static_cast<size_t>(due.schema)].push_back(due);
  dueNext.clear();
}

void collectPredicates(const formula_t* f, std::vector<char>& out) {
  std::vector<const formula_t*> todo{f};
  while (!todo.empty()) {
    const formula_t* g = todo.back();
    todo.pop_back();
    if (!g) continue;
    if (g->type == F_ATOMIC && g->atomic.id >= 0) {
      if (out.size() <= static_cast<size_t>(g->atomic.id)) out.resize(static_cast<size_t>(g->atomic.id) + 1, 0);
      out[static_cast<size_t>(g->atomic.id)] = 1;
    }
    for (const formula_t* c : {g->formula, g->next, g->literal, g->effect}) todo.push_back(c);
  }
}

// The schema's bindings are tested by the compiled scan and it has no
// negated preconditions; while every step is traced, nothing is.
bool scannedWithoutNegation(int schema) {
  if (options.trace.verbose > 24 || static_cast<size_t>(schema) >= _low_vars.size() || !_low_schemaTable[schema]) return false;
  const schema_scan_t& scan = schemaScans[static_cast<size_t>(schema)];
  return scan.usable && scan.negated.empty();
}

// A schema is enumerated incrementally when it is scanned without negation
// and binds its parameters 1..n in order.
bool enumeratesIncrementally(int schema) {
  if (!scannedWithoutNegation(schema)) return false;
  const std::vector<int>& positions = _low_vars[static_cast<size_t>(schema)];
  int n = countParameters(_low_schemaTable[schema]);
  if (n < 1 || n > MAX_SCHEMA_PARAMETERS || positions.size() < static_cast<size_t>(n) + 1) return false;
  for (int i = 0; i < n; ++i)
    if (positions[static_cast<size_t>(i)] != i + 1) return false;
  return positions[static_cast<size_t>(n)] == 0;
}

// A schema without parameters, scanned without negation: one binding.
bool groundsOnce(int schema) {
  if (!scannedWithoutNegation(schema)) return false;
  const std::vector<int>& positions = _low_vars[static_cast<size_t>(schema)];
  return countParameters(_low_schemaTable[schema]) == 0 && !positions.empty() && positions[0] == 0;
}

// Whether every key the template can be built into is numbered by a block.
// `covered`, when given, keeps the answers per argument and parameter of
// the schema: some schemas have thousands of effect atoms.
bool alwaysNumbered(int schema, const atom_template_t& t, std::unordered_map<uint64_t, bool>* covered = nullptr) {
  int arity = t.length - 1;
  for (int i = 1; i < t.length; ++i) {
    int code = t.key[i];
    if (code > 0) {
      if (!blockCovers(t.key[0], arity, i - 1, code)) return false;
      continue;
    }
    const uint64_t key = static_cast<uint64_t>(t.key[0]) << 32 | static_cast<uint64_t>(arity) << 16 |
                         static_cast<uint64_t>(i) << 8 | static_cast<uint64_t>(-code);
    if (covered) {
      auto it = covered->find(key);
      if (it != covered->end()) {
        if (!it->second) return false;
        continue;
      }
    }
    const std::vector<int>& candidates = candidatesOf(schema, -code - 1);
    bool all = true;
    for (size_t c = 0; c < candidates.size() && candidates[c] != 0 && all; ++c)
      all = blockCovers(t.key[0], arity, i - 1, candidates[c]);
    if (covered) covered->emplace(key, all);
    if (!all) return false;
  }
  return true;
}

level_filter_t makeFilter(int schema, int level) {
  level_filter_t f;
  const schema_scan_t& scan = schemaScans[static_cast<size_t>(schema)];
  const size_t l = static_cast<size_t>(level);
  bool tests = (l < scan.precAt.size() && !scan.precAt[l].empty()) || (l < scan.equalAt.size() && !scan.equalAt[l].empty());
  if (level < 1 || !tests) return f;
  std::vector<char> read(PARAM_SLOTS, 0);
  auto note = [&](int code) {
    if (code < 0 && -code != level + 1) read[static_cast<size_t>(-code)] = 1;
  };
  // Effect atoms are only looked up; the outcome depends on the rest.
  for (const auto* at : {&scan.precAt, &scan.effectAt}) {
    if (l >= at->size()) continue;
    for (const atom_template_t& t : (*at)[l]) {
      if (!alwaysNumbered(schema, t)) return f;
      if (at == &scan.precAt)
        for (int i = 1; i < t.length; ++i) note(t.key[i]);
    }
  }
  if (l < scan.equalAt.size())
    for (const equality_template_t& e : scan.equalAt[l]) note(e.lhs), note(e.rhs);
  for (int p = 1; p < PARAM_SLOTS; ++p)
    if (read[static_cast<size_t>(p)]) {
      if (f.keys == 2) return f;
      f.keyParameters[f.keys++] = p;
    }
  // Reading every earlier parameter, a list would serve one binding only.
  f.on = f.keys < level;
  return f;
}

void startIncremental() {
  pendings.clear();
  pendingPaths.clear();
  waiting.clear();
  waitLists.clear();
  freeWaitLists.clear();
  waitedAtoms = 0;
  dueAhead.assign(static_cast<size_t>(_low_numberSchema), {});
  dueNow.clear();
  dueSorted.clear();
  dueSortedNext = 0;
  dueNext.clear();
  cursorSchema = -1;
  cursorLevel = -1;
  // A predicate left out must have no atom an operator can add; naming
  // more only keeps bindings waiting that never come due.
  addablePredicates.clear();
  for (int i = 0; i < _low_numberSchema; ++i) {
    if (!_low_schemaTable[i]) continue;
    const schema_scan_t& scan = schemaScans[static_cast<size_t>(i)];
    if (!scan.effectsUsable) {
      collectPredicates(_low_schemaTable[i]->effect, addablePredicates);
      continue;
    }
    // Its operators add only the atoms of its compiled effects.
    const std::vector<char>& named = scan.effectPredicates;
    if (addablePredicates.size() < named.size()) addablePredicates.resize(named.size(), 0);
    for (size_t p = 0; p < named.size(); ++p) addablePredicates[p] |= named[p];
  }
  incremental.assign(static_cast<size_t>(_low_numberSchema), 0);
  for (int i = 0; i < _low_numberSchema; ++i) incremental[static_cast<size_t>(i)] = enumeratesIncrementally(i);
  parameterless.assign(static_cast<size_t>(_low_numberSchema), 0);
  for (int i = 0; i < _low_numberSchema; ++i)
    parameterless[static_cast<size_t>(i)] = groundsOnce(i);
  // The enumeration tries a binding of an incremental schema to the end
  // once at most, so its operators need no duplicate check unless the list
  // held some of the schema before.
  std::vector<char> unique = incremental;
  for (const grounded_schema_t& g : grounded_schema)
    if (g.schema_ >= 0 && static_cast<size_t>(g.schema_) < unique.size()) unique[static_cast<size_t>(g.schema_)] = 0;
  setOperatorsUnique(std::move(unique));
  levelFilters.assign(static_cast<size_t>(_low_numberSchema), {});
  for (int i = 0; i < _low_numberSchema; ++i) {
    if (!incremental[static_cast<size_t>(i)]) continue;
    int n = countParameters(_low_schemaTable[i]);
    for (int l = 0; l < n; ++l) levelFilters[static_cast<size_t>(i)].push_back(makeFilter(i, l));
  }
  orderFields.assign(static_cast<size_t>(_low_numberSchema), {});
  for (int i = 0; i < _low_numberSchema; ++i) {
    if (!incremental[static_cast<size_t>(i)]) continue;
    int n = countParameters(_low_schemaTable[i]);
    std::vector<order_field_t> f(static_cast<size_t>(n));
    int shift = 0;
    for (int l = n; l-- > 0 && shift < 64;) {
      const std::vector<int>& candidates = candidatesOf(i, l);
      const uint64_t count = static_cast<uint64_t>(std::find(candidates.begin(), candidates.end(), 0) - candidates.begin());
      const int width = count == 0 ? 0 : 64 - __builtin_clzll(count);
      f[static_cast<size_t>(l)] = {shift, width == 0 ? 0 : ~uint64_t{0} >> (64 - width)};
      shift += width;
    }
    if (shift < 64) orderFields[static_cast<size_t>(i)] = std::move(f);
  }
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

void fullEnumeration(int schema) {
  std::fill(std::begin(parameters), std::end(parameters), 0);
  parameters[0] = schema + 1;
  depth = 0;
  if (static_cast<size_t>(schema) < _low_vars.size()) buildParameterList(schema, _low_vars[schema].data());
}

void runFixpoint() {
  startIncremental();
  std::set<int> initial;
  formulaAtoms(initialSituation, nullptr, initial);
  for (int a : initial) addReachable(a);

  size_t before;
  bool first = true;
  do {
    before = reachableCount();
    startPass();
    for (int i = 0; i < _low_numberSchema; ++i) {
      std::cout << "schema " << i << " de " << _low_numberSchema << '\n';
      if (!incremental[static_cast<size_t>(i)]) {
        cursorSchema = i;
        cursorLevel = -1;
        char& once = parameterless[static_cast<size_t>(i)];
        if (once == 2) continue;
        if (once == 1) {
          std::fill(std::begin(parameters), std::end(parameters), 0);
          parameters[0] = i + 1;
          parameters[1] = -1;
          if (groundBinding(parameters, i)) once = 2;
          continue;
        }
        fullEnumeration(i);
        continue;
      }
      if (first) enumerateFrom(i, 0);
      retryDue(i);
    }
    first = false;
  } while (reachableCount() > before);
  flushAtomSets(true);
  std::vector<pending_t>().swap(pendings);
  std::vector<int>().swap(pendingPaths);
  std::vector<int>().swap(waiting);
  std::vector<std::vector<due_t>>().swap(waitLists);
  std::vector<int>().swap(freeWaitLists);
  waitedAtoms = 0;
  std::vector<std::vector<due_t>>().swap(dueAhead);
  std::vector<due_t>().swap(dueSorted);
  std::vector<std::vector<order_field_t>>().swap(orderFields);
  std::vector<std::vector<level_filter_t>>().swap(levelFilters);
  std::vector<char>().swap(parameterless);
  // The index misses the operators that skipped it.
  setOperatorsUnique({});
  clearOperatorIndex(false);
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
      for (atom_template_t& t : level) t.entered = alwaysNumbered(i, t, &covered);
  }

  // Keeping a negated precondition grounds more operators, which may change
  // more atoms; repeat until every changed atom met negated is kept.
  for (;;) {
    runFixpoint();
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
  for (std::vector<char>* m : {&incremental, &addablePredicates}) std::vector<char>().swap(*m);
  std::vector<schema_scan_t>().swap(schemaScans);
  std::vector<due_t>().swap(dueNow);
  std::vector<due_t>().swap(dueNext);
}

void buildParameterList(int schema, const int* positions) {
  int k = *positions;
  if (options.trace.verbose > 24) std::cout << "depth = " << depth << " ip = " << depth << " *ip= " << k << '\n';

  if (k == 0) {
    for (int i = 1; i < PARAM_SLOTS; ++i)
      if (parameters[i] <= 0) {
        parameters[i] = -1;
        break;
      }
    groundBinding(parameters, schema);
    return;
  }
  KOVRIN_CHECK(k >= 1 && k <= MAX_SCHEMA_PARAMETERS);

  schema_t* s = _low_schemaTable[schema];
  size_t slot = static_cast<size_t>(schema) + static_cast<size_t>(k - 1) * static_cast<size_t>(_low_numberSchema);
  KOVRIN_CHECK(slot < _low_values.size());
  const std::vector<int>& candidates = _low_values[slot];
  bool distinct = !(_low_requirements & 1);
  std::vector<int>& pos = state.listPos;
  std::vector<int>& neg = state.listNeg;
  const schema_scan_t* scan =
      static_cast<size_t>(schema) < schemaScans.size() ? &schemaScans[static_cast<size_t>(schema)] : nullptr;

  for (int b : candidates) {
    if (b == 0) break;
    if (distinct && std::find(parameters + 1, parameters + PARAM_SLOTS, b) != parameters + PARAM_SLOTS) continue;
    parameters[k] = b;
    int pruned = 0;
    bool kept = scan && scan->usable
                    ? scanLevel(*scan, depth, parameters, isReachable, blocksNegated, neg, &pruned)
                    : operatorAtomsScan(s, parameters, blocksNegated, pos, neg, &pruned) && allReachable(pos);
    if (kept) {
      negative_precs.insert(neg.begin(), neg.end());
      ++depth;
      buildParameterList(schema, positions + 1);
      --depth;
    } else if (pruned) {
      neg_pruned_atoms.insert(pruned);
    }
  }
  parameters[k] = 0;
}

void insertGroundedOperator(int* params, int schema) {
  groundBinding(params, schema);
  flushAtomSets();
}

namespace {

void addEffects(const std::vector<int>& effects, const std::vector<int>& conds) {
  for (int c : effects) {
    if (c % 2 == 0) addReachable(c / 2);
    addModified(c / 2);
  }
  for (int c : conds) addReachable(c / 2);
}

// insertGroundedOperator; false when the binding is not applicable.
// `precChecked`: every level of the binding passed scanLevel, and the
// schema has no negated preconditions. The walk of the precondition would
// then only look up the same atoms again, all reachable, and no equality
// would fail, so it is skipped.
bool groundBinding(int* params, int schema, bool precChecked) {
  std::vector<int>& pos = state.groundPos;
  std::vector<int>& neg = state.groundNeg;
  std::vector<int>& effects = state.groundEffects;
  std::vector<int>& conds = state.groundConds;
  int pruned = 0;
  // Effects of a compiled schema come from its flat list, not a walk of
  // the effect formula: it may hold thousands of conditional effects.
  const schema_scan_t* scan = static_cast<size_t>(schema) < schemaScans.size() &&
                                      schemaScans[static_cast<size_t>(schema)].effectsUsable
                                  ? &schemaScans[static_cast<size_t>(schema)]
                                  : nullptr;
  if (precChecked && scan) {
    completeEffectCodes(*scan, params, effects, conds);
    if (addGroundedOperator(params, schema) && options.trace.verbose > 24) {
      std::cout << "Grounded: ";
      printOperatorGrounded(params, schema);
    }
    addEffects(effects, conds);
    return true;
  }
  const bool ok = scan ? operatorPrecAtomsScan(_low_schemaTable[schema], params, blocksNegated, pos, neg, &pruned)
                       : operatorAtomsScan(_low_schemaTable[schema], params, blocksNegated, pos, neg, &pruned,
                                           &effects, &conds);
  if (!ok) {
    if (pruned) neg_pruned_atoms.insert(pruned);
    return false;
  }
  if (scan) completeEffectCodes(*scan, params, effects, conds);
  if (!allReachable(pos)) return false;
  negative_precs.insert(neg.begin(), neg.end());

  if (addGroundedOperator(params, schema) && options.trace.verbose > 24) {
    std::cout << "Grounded: ";
    printOperatorGrounded(params, schema);
  }

  addEffects(effects, conds);
  return true;
}

}  // namespace

void printOperatorGrounded(const int* params, int schema) {
  std::string text = "(";
  if (schema >= 0 && schema < _low_numberSchema && _low_schemaTable[schema]) text += _low_schemaTable[schema]->name;
  for (int i = 1; i < PARAM_SLOTS && params[i] > 0; ++i) {
    text += ' ';
    int o = params[i];
    if (static_cast<size_t>(o) <= _low_objectName.size() && _low_objectName[o - 1]) text += _low_objectName[o - 1];
  }
  text += ')';
  std::cout << text << '\n';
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
  state = ReachabilityState{};
  reachability_tables = ReachabilityTables{};
}
