// The tag translation: relevance, initial disjunctions, tags, tagged atoms
// and actions, merges, cleaning and the initial tagged atoms.
#pragma once
#include "tags/cleaning.h"
#include "tags/contingent_merges.h"
#include "tags/disjunctions.h"
#include "tags/merges.h"
#include "tags/relevance.h"
#include "tags/tag_computation.h"
#include "tags/tagged_atoms.h"
#include "tags/tagged_translation.h"

namespace t0c {
// Empties every table of the tag translation (for tests that run several
// problems in one process).
void reset_tag_translation();
}  // namespace t0c
