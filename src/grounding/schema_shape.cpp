// The shape of schemas as grounding sees it: the checks of what it cannot
// ground, the candidates of a parameter, and which schemas the fixpoint
// enumerates incrementally or grounds once. Each is one walk of a schema
// or of a candidate list; none keeps state.
#include <algorithm>
#include <ostream>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "base/input_messages.h"
#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/reachability_detail.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

namespace reach {

namespace {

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

// The schema's bindings are tested by the compiled scan and it has no
// negated preconditions; while every step is traced, nothing is.
bool scannedWithoutNegation(int schema) {
  if (options.trace.verbose > 24 || static_cast<size_t>(schema) >= _low_vars.size() || !_low_schemaTable[schema]) return false;
  const schema_scan_t& scan = tables.schemaScans[static_cast<size_t>(schema)];
  return scan.usable && scan.negated.empty();
}

}  // namespace

int countParameters(const schema_t* s) {
  int n = 0;
  for (const idList_t* v = s->vars; v; v = v->next) ++n;
  return n;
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

const std::vector<int>& candidatesOf(int schema, int level) {
  return _low_values[static_cast<size_t>(schema) + static_cast<size_t>(level) * static_cast<size_t>(_low_numberSchema)];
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
bool alwaysNumbered(int schema, const atom_template_t& t, std::unordered_map<uint64_t, bool>* covered) {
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

}  // namespace reach
