// The translated problem handed on in memory, as a search task: the atoms,
// actions, initial state and goal the written files would hold, with the
// same meaning. Builds in one walk over the translated actions.
#pragma once
#include "search/task.h"

// Search atom x stands for translated atom x; atom 0 is the dummy atom the
// files declare first, true initially. Actions keep the written names; those
// the files leave out (no effect at all) are left out too.
search::Task export_task();
