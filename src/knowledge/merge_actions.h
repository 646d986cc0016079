// Merge actions over one-of groups and static disjunctions.
#pragma once
#include <vector>

namespace merge_act {
extern std::vector<int> flags;  // flag atoms made so far, in creation order
}
