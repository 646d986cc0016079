#include "knowledge/labels.h"

namespace lxi {
std::map<std::pair<int, std::set<int>>, int> flags;
}
