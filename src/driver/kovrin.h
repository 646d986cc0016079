// The pipeline of one run: reading the two files and the translation driver.
#pragma once
#include <functional>
#include <string>

// The files of a run: `driver_state` lives from the start of a run to the
// start of the next.
struct DriverState {
  std::string domain_path;   // the domain file, parsed first
  std::string problem_path;  // the problem file, parsed second
};
extern DriverState driver_state;
inline auto& domain_path = driver_state.domain_path;
inline auto& problem_path = driver_state.problem_path;

// Gives every table of every folder its value at program start, so that a
// run in a process that made others before gives what it gives alone. The
// heap, the interned comment texts and the names of timed phases stay: they
// never change what a run writes.
void reset_run_state();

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
