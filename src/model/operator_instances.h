// The instantiation of operators into actions of the instance (`Act`):
// precondition, effects and conditional effects of one grounded operator,
// through the general walk of its formulas or, over many operators, through
// walks compiled once per schema into flat lists of atom keys.
#pragma once
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "grounding/formula_atoms.h"

class Act;
class AtomRenumbering;

// With `disjunct` k > 0 the precondition is the k-th disjunct (from 1) of a
// schema kept as disjuncts; false also when that disjunct cannot hold.
// `no_effect`, when given, tells a false result that came only from an
// action that changes nothing (its precondition in act.prec) from one whose
// precondition can never hold.
bool operatorAtomsWhen(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                       const std::set<int>& reachable_atoms, const std::set<int>* static_positive_atoms,
                       int disjunct = 0, bool* no_effect = nullptr);
// A set of atom numbers as one mark per number, for the membership tests
// made per ground operator.
class AtomMarks {
 public:
  AtomMarks() = default;
  explicit AtomMarks(const std::set<int>& atoms);
  // From atoms in ascending order.
  explicit AtomMarks(const std::vector<int>& ascending);
  bool operator()(int a) const { return a >= 0 && static_cast<size_t>(a) < marks_.size() && marks_[static_cast<size_t>(a)]; }

 private:
  std::vector<char> marks_;
};
// The formula walks of operatorAtomsWhenMarked made once per schema into
// flat lists of atom keys, for a pass over many grounded operators. Valid
// while the schemas and their formulas are.
class OperatorWalks {
 public:
  struct Compiled;
  OperatorWalks();
  ~OperatorWalks();
  OperatorWalks(const OperatorWalks&) = delete;
  OperatorWalks& operator=(const OperatorWalks&) = delete;
  // Null when some walk of the schema may print or stop: it keeps the
  // general walk.
  const Compiled* of(const schema_t* schema);

 private:
  std::vector<std::pair<const schema_t*, std::unique_ptr<Compiled>>> compiled_;
  size_t last_ = 0;
};
// The same with the sets as marks; with `walks`, through the compiled walks.
bool operatorAtomsWhenMarked(schema_t* schema, const int* parameters, Act& act, const AtomRenumbering* r2a,
                             const AtomMarks& reachable, const AtomMarks* static_positive, int disjunct = 0,
                             OperatorWalks* walks = nullptr);
int collectCondEffectAtoms(formula_t* f, const int* parameters, std::vector<int>& codes, Act& act,
                           const AtomRenumbering* r2a, const std::set<int>& reachable_atoms,
                           const std::set<int>* static_positive_atoms);
