// Writes the translated problem as a classical PDDL domain and problem.
#pragma once

// Writes <pddl_name>-d.pddl and <pddl_name>-p.pddl and the STAT lines.
void printNewPDDL();
// Trace of the ground actions and the atom indexes (verbose above 19).
void print_actions();
