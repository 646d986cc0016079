// Dynamic labels: flags Flag(L, xs) over one-of positions.
#pragma once
#include <map>
#include <set>
#include <utility>

namespace lxi {
extern std::map<std::pair<int, std::set<int>>, int> flags;
}
