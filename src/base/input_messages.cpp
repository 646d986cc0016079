/*
 * Shares one stream pointer, not owned, that starts at standard output.
 */
#include "base/input_messages.h"

#include <iostream>

namespace {
std::ostream* target = &std::cout;
}

std::ostream& input_messages() { return *target; }

void set_input_messages(std::ostream& out) { target = &out; }
