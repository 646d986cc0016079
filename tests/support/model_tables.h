// The process-wide tables that in-process tests fill by hand.
#pragma once
#include <string>
#include <vector>

// The K literal of l in a K block of base 0: K x = 2x, K -x = 2x - 1.
inline int K(int l) { return l > 0 ? 2 * l : -2 * l - 1; }

// Instance atoms named `names` (from 0, "ERROR"), with room for the atoms
// finishInstanceDB adds, the "NO ACTION" entry of the action list, and empty
// atom indexes, uncertainty and translation tables; options at their defaults.
void start_instance(const std::vector<std::string>& names);
// Empties what start_instance and the code under test filled.
void end_instance();
