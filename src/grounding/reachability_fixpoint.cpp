// The passes of the reachability fixpoint: each pass tries the bindings of
// every schema in order, until no pass makes a new atom reachable. Schemas
// whose compiled scan tests every level are enumerated incrementally: the
// first pass walks their candidates once, level by level (skipping, through
// per-level filters, the candidates that fail for good), and later passes
// try only the bindings the scheduler hands back. The others go through the
// general enumeration in every pass. The enumeration owns the cursor.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "grounding/formula_atoms.h"
#include "grounding/operator_index.h"
#include "grounding/reachability.h"
#include "grounding/reachability_detail.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

namespace reach {

enumeration_cursor_t cursor;

namespace {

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

// The enumeration's own tables, for one run; resetFixpointState() puts a
// fresh one in place.
struct FixpointState {
  std::vector<char> incremental;  // per schema: enumerated this way
  // Per schema without parameters whose scan is usable and has no negated
  // preconditions: 1 until its one binding is grounded, then 2. Grounding it
  // again would only look up the same numbered atoms and add nothing.
  std::vector<char> parameterless;
  std::vector<std::vector<level_filter_t>> levelFilters;  // by schema, then level
  std::vector<int> tryNeg;  // scratch of tryBinding, kept for its room
};
FixpointState state;
auto& parameters = cursor.parameters;
auto& schemaScans = tables.schemaScans;
auto& neg_pruned_atoms = tables.neg_pruned_atoms;
auto& addablePredicates = tables.addablePredicates;
auto& incremental = state.incremental;
auto& parameterless = state.parameterless;
auto& levelFilters = state.levelFilters;

void enumerateFrom(int schema, int level);

// Tests the binding under test at `level` and goes on from it as the whole
// enumeration would; `id` is its pending record, if it has one.
void tryBinding(int schema, int level, int id) {
  const schema_scan_t& scan = schemaScans[static_cast<size_t>(schema)];
  std::vector<int>& neg = state.tryNeg;
  int pruned = 0, atom = -1;
  if (!scanLevel(scan, level, parameters, isReachable, blocksNegated, neg, &pruned, &atom, &addablePredicates)) {
    if (pruned) neg_pruned_atoms.insert(pruned);
    if (atom > 0) waitForAtom(id, atom);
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
  if (!groundBinding(parameters, schema, true)) retryNextPass(id);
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
  cursor.moveTo(schema, level);
  cursor.path[level] = static_cast<int>(c);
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
  beginTurn(schema);
  int id, level;
  while (nextDue(schema, &id, &level)) {
    std::fill(std::begin(parameters), std::end(parameters), 0);
    parameters[0] = schema + 1;
    for (int l = 0; l <= level; ++l) {
      int c = cursor.path[l];
      parameters[l + 1] =
          _low_values[static_cast<size_t>(schema) + static_cast<size_t>(l) * static_cast<size_t>(_low_numberSchema)]
                     [static_cast<size_t>(c)];
    }
    cursor.moveTo(schema, level);
    tryBinding(schema, level, id);
  }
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
  startSchedule(static_cast<size_t>(_low_numberSchema));
  cursor.moveTo(-1, -1);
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
  buildOrders(incremental);
}

}  // namespace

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
        cursor.moveTo(i, -1);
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
  endSchedule();
  std::vector<std::vector<level_filter_t>>().swap(levelFilters);
  std::vector<char>().swap(parameterless);
  // The index misses the operators that skipped it.
  setOperatorsUnique({});
  clearOperatorIndex(false);
}

void releaseFixpointTables() { std::vector<char>().swap(incremental); }

void resetFixpointState() {
  state = FixpointState{};
  cursor = enumeration_cursor_t{};
}

}  // namespace reach
