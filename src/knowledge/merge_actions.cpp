#include "knowledge/merge_actions.h"

namespace merge_act {
std::vector<int> flags;
bool allow_flag = false;
}  // namespace merge_act
