// Operator instantiation: the test of a complete binding, its entry into
// the grounded operators and of its effects into the reachable atoms, and
// the general enumeration of the schemas the fixpoint does not enumerate
// incrementally. A binding costs a walk of its precondition (none when
// every level passed the compiled scan) and a lookup per effect atom.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/formula_atoms.h"
#include "grounding/operator_index.h"
#include "grounding/reachability.h"
#include "grounding/reachability_detail.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

using reach::PARAM_SLOTS;

namespace {

// The state of instantiation; resetInstantiationState() puts a fresh one
// in place.
struct InstantiationState {
  // The depth of the general enumeration in the binding under test.
  int depth = 0;
  // Scratch lists of the binding tests, kept for their room.
  std::vector<int> listPos, listNeg, groundPos, groundNeg, groundEffects, groundConds;
};
InstantiationState state;
auto& parameters = reach::cursor.parameters;
auto& depth = state.depth;
auto& schemaScans = reach::tables.schemaScans;
auto& neg_pruned_atoms = reach::tables.neg_pruned_atoms;

void addEffects(const std::vector<int>& effects, const std::vector<int>& conds) {
  for (int c : effects) {
    if (c % 2 == 0) reach::addReachable(c / 2);
    reach::addModified(c / 2);
  }
  for (int c : conds) reach::addReachable(c / 2);
}

}  // namespace

void buildParameterList(int schema, const int* positions) {
  int k = *positions;
  if (options.trace.verbose > 24) std::cout << "depth = " << depth << " ip = " << depth << " *ip= " << k << '\n';

  if (k == 0) {
    for (int i = 1; i < PARAM_SLOTS; ++i)
      if (parameters[i] <= 0) {
        parameters[i] = -1;
        break;
      }
    reach::groundBinding(parameters, schema);
    return;
  }
  KOVRIN_CHECK(k >= 1 && k <= reach::MAX_SCHEMA_PARAMETERS);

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
                    ? scanLevel(*scan, depth, parameters, reach::isReachable, reach::blocksNegated, neg, &pruned)
                    : operatorAtomsScan(s, parameters, reach::blocksNegated, pos, neg, &pruned) && reach::allReachable(pos);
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
  reach::groundBinding(params, schema);
  reach::flushAtomSets();
}

namespace reach {

// With `precChecked`, a walk of the precondition would only look up the
// same atoms again, all reachable, and no equality would fail: it is
// skipped.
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

void fullEnumeration(int schema) {
  std::fill(std::begin(parameters), std::end(parameters), 0);
  parameters[0] = schema + 1;
  depth = 0;
  if (static_cast<size_t>(schema) < _low_vars.size()) buildParameterList(schema, _low_vars[schema].data());
}

void resetInstantiationState() { state = InstantiationState{}; }

}  // namespace reach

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
