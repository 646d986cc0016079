// Texts of numbers and literal sets for the traces.
#pragma once
#include <set>
#include <string>

std::string int2str(int i);
// "(1,-2,)"
std::string set2str(const std::set<int>& s);
// Each literal as its atom's name and its number: "(AT_A(1), ...)".
std::string set_atoms2str(const std::set<int>& s);
