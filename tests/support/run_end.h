// Death tests of code that ends a run early.
#pragma once
#include "base/errors.h"

// Runs `body` the way main does: a run it ends with RunEnd ends the process
// with that status, standard output flushed.
template <class F>
void as_process(F&& body) {
  try {
    body();
  } catch (const RunEnd& end) {
    end_process(end.code());
  }
}
