// The tag translation: tagged literals K L/t and their rules.
#pragma once
#include <map>
#include <set>

namespace t0c {
extern const std::set<int> emptytag;
extern std::map<std::set<int>, int> tag2val;  // tag -> number used in long tag names
extern std::set<int> init_atoms;              // initially true tagged atoms

// Tagged consequences of `lit` becoming true under `tag`, added to `eff`.
void prop_support(int lit, const std::set<int>& tag, std::set<int>& eff, bool do_cancel);
// Tagged cancellations of `lit` under `tag`, added to `eff`.
void prop_cancellation(int lit, const std::set<int>& tag, std::set<int>& eff);
}  // namespace t0c
