// Merge actions over one-of groups and static disjunctions.
#pragma once
#include <string>
#include <vector>

class Act;

namespace merge_act {
extern std::vector<int> flags;  // flag atoms made so far, in creation order

// Resets `a_p` to a new closure action placed at the end of actions_p
// (not appended: the caller does that).
void create_one_merge(const std::string& prefix, const std::string& sufix, Act& a_p, unsigned oi, int extra_prec);
}  // namespace merge_act
