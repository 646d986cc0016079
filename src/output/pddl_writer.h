// Writes the translated problem as a classical PDDL domain and problem.
#pragma once

// Writes <options.output.prefix>-d.pddl and <options.output.prefix>-p.pddl and the STAT lines.
void printNewPDDL();
// Gives the writer's tables their value at program start; a run calls it
// first.
void reset_output_state();
