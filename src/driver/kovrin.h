// The pipeline of one run: reading the two files and the translation driver.
#pragma once
#include <string>

extern std::string problemFile;  // parsed first
extern std::string domainFile;   // parsed second

// Parses both files; returns the sum of the two parser results.
int parseProblem();
// Runs every translation stage the options select, then writes the output.
void do_kovrin();
// The whole run after the argument count check; returns the exit status.
int kovrin_main(int argc, char** argv);
