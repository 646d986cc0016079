// Operator instantiation with the reachability fixpoint.
#pragma once
#include <set>
#include <utility>
#include <vector>

#include "grounding/atom_renumbering.h"

struct grounded_schema_t {
  bool active_ = false;
  int schema_ = 0;
  int parameters_[20] = {};
};

struct op_scratch_t {
  std::set<int> prec, add, del;
  bool assigned = false;
};

extern std::vector<grounded_schema_t> grounded_schema;
extern std::set<std::pair<std::vector<int>, int>> grounded;
extern std::set<int> reachable_atoms;
extern std::set<int> modified_atoms;
extern std::set<int> negative_precs;
// Grounding numbering until the instance database is finished, then renumbered.
extern std::set<int> static_atoms;
extern std::set<int> static_positive_atoms;
extern int numberReachableAtoms;

void initialize();
void computeReachableAtoms();
void buildParameterList(int schema, const int* positions);
void insertGroundedOperator(int* parameters, int schema);
void printOperatorGrounded(const int* parameters, int schema);
// One literal in the instance numbering; a literal without a number is
// reported and ends the run.
int trans_lit(int l, const AtomRenumbering& r2a, bool print);
void trans_and_add(const std::set<int>& src, const AtomRenumbering& r2a, std::set<int>& dst, bool print);
void clean_of_source(std::set<int>& toclean, const std::set<int>& source);
