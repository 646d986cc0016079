// Distinct things get distinct names in the written files: names are built by
// joining parts with "_", so different actions or atoms can meet in one text.
#pragma once
#include <string>
#include <vector>

// Keeps the first of every group of names equal up to letter case (PDDL
// readers ignore case) and gives each later one the first "_N" suffix, N = 2,
// 3, ..., that matches no name of the list and no name in `reserved`.
void make_names_unique(const std::vector<std::string*>& names, const std::vector<std::string>& reserved = {});

// Applies it to the translated actions and observations (one namespace) and
// to the translated atoms (the predicates, beside the dummy atom).
void make_output_names_unique();
