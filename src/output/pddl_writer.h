// Writes the translated problem as a classical PDDL domain and problem.
#pragma once

// Writes <pddl_name>-d.pddl and <pddl_name>-p.pddl and the STAT lines.
void printNewPDDL();
