/*
 * Returns the tag tables to their starting values.
 */
#include "tags/lit_set.h"
#include "tags/run_state.h"
#include "tags/t0c.h"

void reset_tags_state() {
  // Assigned in place, so references such as `tags` stay bound.
  t0c::tag_state = t0c::TagState{};
  t0c::reset_tagged_atoms();
  t0c::LitSet::set_universe(0);
}

namespace t0c {

void reset_tag_translation() {
  reset_relevance();
  reset_tags_state();
}

}  // namespace t0c
