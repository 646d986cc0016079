// The index of the grounded operators (grounded_schema) by parameter
// sequence, so that an instance found again is recognised and the list
// stays free of duplicates. A lookup hashes the sequence and probes an
// open-addressing table at half load at most (8 bytes a slot); it reads an
// operator only when 32 bits of the hash agree. Its state lives until
// clearOperatorIndex() or reset_grounding_state() (grounding/run_state.h).
#pragma once
#include <cstddef>
#include <vector>

// Appends the operator (parameters from slot 1, -1 after the last) unless it
// is grounded already; true when appended. A list filled or emptied behind
// the index's back is indexed anew first.
bool addGroundedOperator(const int* params, int schema);
// Indexes the first `count` grounded operators anew.
void rebuildOperatorIndex(size_t count);
// Per schema: its bindings can only be new, so they skip the index.
void setOperatorsUnique(std::vector<char> unique);
// Forgets every operator indexed; with `release`, returns the room too.
void clearOperatorIndex(bool release);
