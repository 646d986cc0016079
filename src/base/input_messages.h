// Where the messages about bad input go: an undeclared predicate, a schema
// over the tables' limits, an unsupported construct. kovrin prints them on
// standard output among its trace, where its users' scripts look for them; a
// program that keeps standard output for an answer of its own points them at
// standard error and silences the trace.
#pragma once
#include <iosfwd>

std::ostream& input_messages();
void set_input_messages(std::ostream& out);
