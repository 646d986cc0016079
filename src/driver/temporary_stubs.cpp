// Stand-ins for the resets of the parser, grounding and relevance tables
// until their own land.
void reset_pddl_state() {}
void reset_grounding_state() {}
void reset_relevance_state() {}
