// The pipeline of one run: reading the two files and the translation driver.
#pragma once
#include <functional>
#include <string>

extern std::string domain_path;   // the domain file, parsed first
extern std::string problem_path;  // the problem file, parsed second

// Parses both files; returns the sum of the two parser results.
int parseProblem();
// What a run does with the finished translation; it returns the exit status.
// By default the run writes the two PDDL files and its statistics.
using TranslationSink = std::function<int()>;

// Runs every translation stage the options select, then hands the result to
// `sink`, or writes the output when there is none; returns the exit status.
int do_kovrin(const TranslationSink& sink = nullptr);
// The whole run after the argument count check; returns the exit status.
int kovrin_main(int argc, char** argv, const TranslationSink& sink = nullptr);
