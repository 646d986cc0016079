// The state the front end keeps between its calls: the parse tree and its
// nodes, the name tables, the scanner's file, the parser's lookahead, the
// input checks' notes, the normal form's marks and the queries' scratch. It
// lives from the first parse of a run until reset_pddl_state(), which the
// driver calls before each run.
#pragma once

// Puts every front-end table back to its value at program start and frees
// the parse tree's nodes: formula_t, idList_t and schema_t pointers taken
// before are then invalid.
void reset_pddl_state();

// The parts reset_pddl_state() resets, one per file.
void reset_scanner_state();
void reset_parser_state();
void reset_parse_tree_state();
void reset_names_state();
void reset_input_checks_state();
void reset_normal_form_state();
void reset_queries_state();
