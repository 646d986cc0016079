#include "knowledge/merge_actions.h"

#include <iostream>

#include "driver/options.h"
#include "model/atom_index.h"
#include "model/planner.h"

namespace merge_act {
std::vector<int> flags;
bool allow_flag = false;

void create_one_merge(const std::string& prefix, const std::string& sufix, Act& a_p, unsigned oi, int extra_prec) {
  a_p.clear();
  a_p.index = actions_p.size();
  a_p.name.clear();
  if (use_contingent) a_p.name += "closure_";
  a_p.name += prefix;
  a_p.name += "_";
  a_p.name += std::to_string(oi);
  a_p.name += sufix;
  a_p.cost = use_no_cost_closures ? 0.0f : 1.0f;
  if (extra_prec != 0) a_p.prec.insert(extra_prec);
  if (verbose > 4) std::cout << "Haciendo " << a_p.name << "\n";
}
}  // namespace merge_act
