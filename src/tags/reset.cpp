#include "tags/t0c.h"

namespace t0c {

void reset_tag_translation() {
  reset_relevance();
  reset_disjunctions();
  reset_tag_computation();
  reset_tagged_atoms();
  init_atoms.clear();
  tags_t0c_sl.clear();
}

}  // namespace t0c
