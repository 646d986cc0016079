#include "tags/t0c.h"

#include "driver/timing.h"

namespace t0c {
const std::set<int> emptytag;
std::map<std::set<int>, int> tag2val;
std::set<int> init_atoms;

// The tag translation is not built yet; the driver refuses -t0 before any
// stage could reach these.
void prop_support(int, const std::set<int>&, std::set<int>&, bool) {
  internal_error("tag translation is not available", __FILE__, __LINE__);
}
void prop_cancellation(int, const std::set<int>&, std::set<int>&) {
  internal_error("tag translation is not available", __FILE__, __LINE__);
}
}  // namespace t0c
